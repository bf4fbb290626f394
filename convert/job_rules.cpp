#include "job_rules.h"

#include <charconv>

namespace {

wchar_t FoldAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? c - L'A' + L'a' : c; }

std::wstring Widen(const char* begin, const char* end) { return std::wstring(begin, end); }

}  // namespace

bool SamePathText(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

std::wstring FailureCodeText(uint32_t code) {
  // Small codes are the converter's own; large ones are system status codes
  // (a crash is 0xC0000005), which are read in hexadecimal.
  char digits[16];
  std::wstring number;
  if (code < 0x10000) {
    const auto r = std::to_chars(digits, digits + sizeof digits, code);
    number = Widen(digits, r.ptr);
  } else {
    const auto r = std::to_chars(digits, digits + sizeof digits, code, 16);
    std::wstring hex = Widen(digits, r.ptr);
    for (wchar_t& c : hex)
      if (c >= L'a' && c <= L'f') c = c - L'a' + L'A';
    number = L"0x" + std::wstring(8 - hex.size(), L'0') + hex;
  }
  return L"La conversione non è riuscita: ffmpeg è terminato con il codice " + number + L".";
}
