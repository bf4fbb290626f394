/*
 * Turns a 32-bit result code into a kind, then into a message, and builds the notes that go around
 * it. ClassifyResult tries the table of exact codes before the ranges; ResultText finds the
 * message row of that kind and writes the code between its two parts when it has a second one. The
 * notes do not look at the code: they depend on FFmpeg's lines or on two times in hundredths of a
 * second. The functions share constant tables and keep no state.
 */
#include "results.h"

#include <charconv>

#include "texts.h"

namespace {

// Widens char by char with no decoding, which is enough for the ASCII digits that std::to_chars
// writes.
std::wstring Widen(const char* begin, const char* end) { return std::wstring(begin, end); }

constexpr uint32_t Tag(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  // The first character lands in the lowest byte. The cast keeps a last byte of 0x80 or more from
  // being shifted into the sign bit of an int.
  return a | (b << 8) | (c << 16) | (static_cast<uint32_t>(d) << 24);
}
// FFmpeg's own error values are negated four-character tags.
constexpr uint32_t ErrorTag(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  // Unsigned subtraction wraps, giving the bits of the negative value: 'I', 'N', 'D', 'A' is
  // 0x41444E49, so the code is 0xBEBBB1B7.
  return 0u - Tag(a, b, c, d);
}

constexpr uint32_t kStatusDllNotFound = 0xC0000135u;

// Every code with a kind of its own. A code not listed is judged by its
// range (ClassifyResult); some listed ones lie in those ranges too.
constexpr struct {
  uint32_t code;
  ResultKind kind;
} kCodes[] = {
    {kResultSuccess, ResultKind::kSuccess},
    {kResultConverterError, ResultKind::kConverterError},
    {kResultNotStarted, ResultKind::kNotStarted},
    {kStatusDllNotFound, ResultKind::kMissingDlls},
    // FFmpeg's error values.
    {ErrorTag(0xF8, 'B', 'S', 'F'), ResultKind::kConverterError},
    {ErrorTag('B', 'U', 'G', '!'), ResultKind::kConverterError},
    {ErrorTag('B', 'U', 'F', 'S'), ResultKind::kConverterError},
    {ErrorTag(0xF8, 'D', 'E', 'C'), ResultKind::kConverterError},
    {ErrorTag(0xF8, 'D', 'E', 'M'), ResultKind::kConverterError},
    {ErrorTag(0xF8, 'E', 'N', 'C'), ResultKind::kConverterError},
    {ErrorTag('E', 'O', 'F', ' '), ResultKind::kConverterError},
    {ErrorTag('E', 'X', 'I', 'T'), ResultKind::kConverterError},
    {ErrorTag('E', 'X', 'T', ' '), ResultKind::kConverterError},
    {ErrorTag(0xF8, 'F', 'I', 'L'), ResultKind::kConverterError},
    {ErrorTag('I', 'N', 'D', 'A'), ResultKind::kConverterError},
    {ErrorTag(0xF8, 'M', 'U', 'X'), ResultKind::kConverterError},
    {ErrorTag(0xF8, 'O', 'P', 'T'), ResultKind::kConverterError},
    {ErrorTag('P', 'A', 'W', 'E'), ResultKind::kConverterError},
    {ErrorTag(0xF8, 'P', 'R', 'O'), ResultKind::kConverterError},
    {ErrorTag(0xF8, 'S', 'T', 'R'), ResultKind::kConverterError},
    {ErrorTag('B', 'U', 'G', ' '), ResultKind::kConverterError},
    {ErrorTag('U', 'N', 'K', 'N'), ResultKind::kConverterError},
    {ErrorTag(0xF8, '4', '0', '0'), ResultKind::kConverterError},
    {ErrorTag(0xF8, '4', '0', '1'), ResultKind::kConverterError},
    {ErrorTag(0xF8, '4', '0', '3'), ResultKind::kConverterError},
    {ErrorTag(0xF8, '4', '0', '4'), ResultKind::kConverterError},
    {ErrorTag(0xF8, '4', 'X', 'X'), ResultKind::kConverterError},
    {ErrorTag(0xF8, '5', 'X', 'X'), ResultKind::kConverterError},
    {0u - 0x2bb2afa8u, ResultKind::kConverterError},  // experimental
    {0u - 0x636e6701u, ResultKind::kConverterError},  // input changed
    {0u - 0x636e6702u, ResultKind::kConverterError},  // output changed
};

// Each kind's message; where it names the code, the code goes between the
// two parts.
constexpr struct {
  ResultKind kind;
  const wchar_t* text;
  const wchar_t* afterCode;  // none: the message names no code
} kMessages[] = {
    {ResultKind::kSuccess, kDoneText, nullptr},
    {ResultKind::kConverterError, kConverterErrorText, nullptr},
    {ResultKind::kNotStarted, kNotStartedText, nullptr},
    {ResultKind::kCrashed, kCrashedStart, kCrashedEnd},
    {ResultKind::kMissingDlls, kMissingDllsStart, kMissingDllsEnd},
    {ResultKind::kOtherCode, kFailureCodeStart, kFailureCodeEnd},
};

// errno values are small; their negation is what FFmpeg 6.1 and later exit with.
bool IsNegatedErrno(uint32_t code) { return code >= 0u - 4095u; }

constexpr int64_t kShortByMoreThan = 100;  // a second
constexpr int64_t kWholePercent = 95;

std::wstring TwoDigits(int64_t value) { return (value < 10 ? L"0" : L"") + std::to_wstring(value); }

}  // namespace

ResultKind ClassifyResult(uint32_t code) {
  // The table must come before the ranges: kStatusDllNotFound and some FFmpeg tags also start with
  // 0xC. The tag ending in '4', '0', '4' is 0xCBCFCB08 and would otherwise count as a crash.
  for (const auto& row : kCodes)
    if (code == row.code) return row.kind;
  // Holds for 0xFFFFF001 and above; an exit value of -2 arrives as 0xFFFFFFFE.
  if (IsNegatedErrno(code)) return ResultKind::kConverterError;
  // Status codes of severity "error" (0xC...) end a process that faulted.
  if ((code & 0xF0000000u) == 0xC0000000u) return ResultKind::kCrashed;
  return ResultKind::kOtherCode;
}

std::wstring ResultText(uint32_t code) {
  const ResultKind kind = ClassifyResult(code);
  for (const auto& row : kMessages) {
    if (row.kind != kind) continue;
    // A null second part has to leave here, since the line below appends it as a string.
    if (!row.afterCode) return row.text;
    return row.text + ResultCodeText(code) + row.afterCode;
  }
  // Fallback for a kind without a row in kMessages: the text still names the code.
  return FailureCodeText(code);
}

std::wstring ResultCodeText(uint32_t code) {
  // Small codes are the converter's own; large ones are system status codes
  // (a crash is 0xC0000005), which are read in hexadecimal.
  char digits[16];
  // 65535 is the last code written in decimal. Both forms fit in `digits`, five characters or
  // eight, so the error field of to_chars is not looked at.
  if (code < 0x10000) {
    const auto r = std::to_chars(digits, digits + sizeof digits, code);
    return Widen(digits, r.ptr);
  }
  const auto r = std::to_chars(digits, digits + sizeof digits, code, 16);
  std::wstring hex = Widen(digits, r.ptr);
  for (wchar_t& c : hex)
    if (c >= L'a' && c <= L'f') c = c - L'a' + L'A';
  // to_chars writes no leading zeros, so 0x10000 comes as "10000" and gets three. Thirty-two bits
  // never need more than eight digits, so the subtraction cannot wrap.
  return L"0x" + std::wstring(8 - hex.size(), L'0') + hex;
}

std::wstring FailureCodeText(uint32_t code) {
  return kFailureCodeStart + ResultCodeText(code) + kFailureCodeEnd;
}

bool SaysInputDamaged(const std::wstring& converterLines) {
  return converterLines.find(L"moov atom not found") != std::wstring::npos ||
         converterLines.find(L"Invalid data found when processing input") != std::wstring::npos;
}

std::wstring DamagedInputNote(const std::wstring& converterLines) {
  return SaysInputDamaged(converterLines) ? std::wstring(kDamagedInputText) + L"\n\n" : L"";
}

bool EndsEarly(int64_t converted, int64_t duration) {
  // Multiplying instead of dividing keeps the comparison exact: 342000 of 360000 is 95 % to the
  // unit and is not early. A negative length or a duration of zero or less also gives false.
  return converted >= 0 && duration > 0 && converted * 100 < duration * kWholePercent &&
         duration - converted > kShortByMoreThan;
}

std::wstring ClockText(int64_t centiseconds) {
  // Negative times show as "0:00". 372599 is cut to 3725 seconds and gives "1:02:05"; the minutes
  // get two digits only when hours stand before them.
  const int64_t seconds = centiseconds < 0 ? 0 : centiseconds / 100;
  const int64_t hours = seconds / 3600;
  const int64_t minutes = seconds / 60 % 60;
  const std::wstring tail = TwoDigits(seconds % 60);
  if (hours == 0) return std::to_wstring(minutes) + L":" + tail;
  return std::to_wstring(hours) + L":" + TwoDigits(minutes) + L":" + tail;
}

std::wstring EndsEarlyNote(int64_t converted, int64_t duration) {
  if (!EndsEarly(converted, duration)) return L"";
  return std::wstring(L"\n\n") + kEndsEarlyStart + ClockText(converted) + kEndsEarlyMiddle +
         ClockText(duration) + kEndsEarlyEnd;
}
