#include "job_rules.h"

#include <charconv>

#include "texts.h"

namespace {

wchar_t FoldAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? c - L'A' + L'a' : c; }

std::wstring Widen(const char* begin, const char* end) { return std::wstring(begin, end); }

constexpr uint32_t Tag(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return a | (b << 8) | (c << 16) | (static_cast<uint32_t>(d) << 24);
}
// FFmpeg's own error values are negated four-character tags.
constexpr uint32_t ErrorTag(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return 0u - Tag(a, b, c, d);
}

constexpr uint32_t kFFmpegErrors[] = {
    ErrorTag(0xF8, 'B', 'S', 'F'),
    ErrorTag('B', 'U', 'G', '!'),
    ErrorTag('B', 'U', 'F', 'S'),
    ErrorTag(0xF8, 'D', 'E', 'C'),
    ErrorTag(0xF8, 'D', 'E', 'M'),
    ErrorTag(0xF8, 'E', 'N', 'C'),
    ErrorTag('E', 'O', 'F', ' '),
    ErrorTag('E', 'X', 'I', 'T'),
    ErrorTag('E', 'X', 'T', ' '),
    ErrorTag(0xF8, 'F', 'I', 'L'),
    ErrorTag('I', 'N', 'D', 'A'),
    ErrorTag(0xF8, 'M', 'U', 'X'),
    ErrorTag(0xF8, 'O', 'P', 'T'),
    ErrorTag('P', 'A', 'W', 'E'),
    ErrorTag(0xF8, 'P', 'R', 'O'),
    ErrorTag(0xF8, 'S', 'T', 'R'),
    ErrorTag('B', 'U', 'G', ' '),
    ErrorTag('U', 'N', 'K', 'N'),
    ErrorTag(0xF8, '4', '0', '0'),
    ErrorTag(0xF8, '4', '0', '1'),
    ErrorTag(0xF8, '4', '0', '3'),
    ErrorTag(0xF8, '4', '0', '4'),
    ErrorTag(0xF8, '4', 'X', 'X'),
    ErrorTag(0xF8, '5', 'X', 'X'),
    0u - 0x2bb2afa8u,  // experimental
    0u - 0x636e6701u,  // input changed
    0u - 0x636e6702u,  // output changed
};

// errno values are small; their negation is what FFmpeg 6.1 and later exit with.
bool IsNegatedErrno(uint32_t code) { return code >= 0u - 4095u; }

constexpr uint32_t kStatusDllNotFound = 0xC0000135u;

}  // namespace

bool SamePathText(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

bool NamesAlternateStream(const std::wstring& fullPath) {
  size_t from = 0;
  // The "\\?\" and "\\.\" prefixes, then a drive letter and its colon.
  if (fullPath.compare(0, 4, L"\\\\?\\") == 0 || fullPath.compare(0, 4, L"\\\\.\\") == 0) from = 4;
  const auto isLetter = [](wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
  };
  if (fullPath.size() >= from + 2 && isLetter(fullPath[from]) && fullPath[from + 1] == L':')
    from += 2;
  return fullPath.find(L':', from) != std::wstring::npos;
}

ResultKind ClassifyResult(uint32_t code) {
  if (code == 0) return ResultKind::kSuccess;
  if (code == 1) return ResultKind::kConverterError;
  if (code == 2) return ResultKind::kNotStarted;
  if (code == kStatusDllNotFound) return ResultKind::kMissingDlls;
  if (IsNegatedErrno(code)) return ResultKind::kConverterError;
  for (uint32_t e : kFFmpegErrors)
    if (code == e) return ResultKind::kConverterError;
  // Status codes of severity "error" (0xC...) end a process that faulted.
  if ((code & 0xF0000000u) == 0xC0000000u) return ResultKind::kCrashed;
  return ResultKind::kOtherCode;
}

std::wstring ResultCodeText(uint32_t code) {
  // Small codes are the converter's own; large ones are system status codes
  // (a crash is 0xC0000005), which are read in hexadecimal.
  char digits[16];
  if (code < 0x10000) {
    const auto r = std::to_chars(digits, digits + sizeof digits, code);
    return Widen(digits, r.ptr);
  }
  const auto r = std::to_chars(digits, digits + sizeof digits, code, 16);
  std::wstring hex = Widen(digits, r.ptr);
  for (wchar_t& c : hex)
    if (c >= L'a' && c <= L'f') c = c - L'a' + L'A';
  return L"0x" + std::wstring(8 - hex.size(), L'0') + hex;
}

std::wstring FailureCodeText(uint32_t code) {
  return kFailureCodeStart + ResultCodeText(code) + kFailureCodeEnd;
}
