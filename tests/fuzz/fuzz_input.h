// Turns a fuzzer's bytes into the values the rules take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// A byte below 0xFF is that UTF-16 unit; 0xFF and two more bytes (low byte
// first) give any unit. So plain-text seeds stay readable and every unit is
// still reachable. Stops after a raw 0x00 byte when stopAtZero is set.
inline std::wstring TakeText(const uint8_t*& data, size_t& size, bool stopAtZero) {
  std::wstring text;
  while (size > 0) {
    const uint8_t byte = *data;
    ++data;
    --size;
    if (byte == 0x00 && stopAtZero) break;
    if (byte != 0xFF) {
      text += static_cast<wchar_t>(byte);
    } else if (size >= 2) {
      text += static_cast<wchar_t>(data[0] | (data[1] << 8));
      data += 2;
      size -= 2;
    } else {
      size = 0;  // a cut-off escape ends the text
    }
  }
  return text;
}

// Four bytes, low byte first; missing bytes count as zero.
inline int32_t TakeInt32(const uint8_t*& data, size_t& size) {
  uint32_t value = 0;
  for (int i = 0; i < 4 && size > 0; ++i) {
    value |= static_cast<uint32_t>(*data) << (8 * i);
    ++data;
    --size;
  }
  return static_cast<int32_t>(value);
}

// Readable form of a text for failure reports: printable ASCII as is,
// every other unit as \u{hex}.
inline std::string Show(const std::wstring& text) {
  std::string shown = "\"";
  for (wchar_t c : text) {
    if (c >= 0x20 && c < 0x7F && c != L'\\' && c != L'"') {
      shown += static_cast<char>(c);
    } else {
      char escaped[16];
      std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(c));
      shown += escaped;
    }
  }
  return shown + "\"";
}

[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "property broken: %s\n", what.c_str());
  std::abort();
}

}  // namespace fuzz
