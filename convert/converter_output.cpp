#include "converter_output.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "progress_text.h"

namespace {

constexpr wchar_t kReplacement = 0xFFFD;

// UTF-8 to UTF-16; each malformed sequence becomes one U+FFFD.
std::wstring DecodeUtf8(const std::string& bytes) {
  std::wstring out;
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    size_t length = 0;
    uint32_t cp = 0;
    uint32_t min = 0;
    if (lead < 0x80) {
      out += static_cast<wchar_t>(lead);
      ++i;
      continue;
    }
    if ((lead & 0xE0) == 0xC0) {
      length = 2, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, cp = lead & 0x07, min = 0x10000;
    } else {
      out += kReplacement;
      ++i;
      continue;
    }
    size_t k = 1;
    for (; k < length && i + k < bytes.size(); ++k) {
      const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) break;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (k < length || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out += kReplacement;
      i += k;  // resume at the byte that broke the sequence
      continue;
    }
    if (sizeof(wchar_t) == 2 && cp >= 0x10000) {  // UTF-16: a surrogate pair
      cp -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (cp >> 10));
      out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<wchar_t>(cp);
    }
    i += length;
  }
  return out;
}

bool IsBlank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

}  // namespace

void KeepOutputTail(std::string& tail, const char* data, size_t size) {
  bool cut = false;
  char lastCut = 0;
  if (size >= kKeptOutputBytes) {
    if (size > kKeptOutputBytes) {
      cut = true;
      lastCut = data[size - kKeptOutputBytes - 1];
    } else if (!tail.empty()) {
      cut = true;
      lastCut = tail.back();
    }
    tail.assign(data + size - kKeptOutputBytes, kKeptOutputBytes);
  } else {
    tail.append(data, size);
    if (tail.size() > kKeptOutputBytes) {
      const size_t count = tail.size() - kKeptOutputBytes;
      cut = true;
      lastCut = tail[count - 1];
      tail.erase(0, count);
    }
  }
  // A cut inside a line leaves only its end, such as "bitrate=... speed=2x"
  // of a progress line: it goes too, unless no line ends in what is kept.
  if (!cut || lastCut == '\r' || lastCut == '\n') return;
  const size_t end = tail.find_first_of("\r\n");
  if (end != std::string::npos) tail.erase(0, end + 1);
}

std::wstring ConverterReportLines(const std::string& output) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos <= output.size()) {
    size_t end = output.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(pos, end - pos);
    // A NUL would end the text where the message box reads it.
    line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
    if (!IsBlank(line) && !IsProgressLine(line)) lines.push_back(std::move(line));
    pos = end + 1;
  }
  // The last lines first, until either limit is reached.
  std::vector<std::wstring> shown;
  size_t chars = 0;
  for (auto it = lines.rbegin(); it != lines.rend() && shown.size() < kShownLines; ++it) {
    std::wstring line = DecodeUtf8(*it);
    while (!line.empty() && (line.back() == L' ' || line.back() == L'\t')) line.pop_back();
    if (!shown.empty() && chars + line.size() > kShownChars) break;
    if (line.size() > kShownChars) {
      size_t cut = line.size() - kShownChars + 1;
      if (line[cut] >= 0xDC00 && line[cut] <= 0xDFFF) ++cut;  // not half a pair
      line = L"\u2026" + line.substr(cut);
    }
    chars += line.size();
    shown.push_back(std::move(line));
  }
  std::wstring text;
  for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
    if (!text.empty()) text += L'\n';
    text += *it;
  }
  return text;
}
