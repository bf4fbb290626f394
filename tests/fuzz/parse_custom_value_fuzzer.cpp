// ParseCustomValue against a reading written here from the rule itself:
// optional leading white space, an optional sign, one or more digits and
// nothing else; -99..+99 accepted, any other well-formed number out of range.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "transposition.h"

namespace {

// Classic-locale white space and ASCII digits, the product's choice for what
// the rule leaves open.
const wchar_t kBlanks[] = L" \t\n\v\f\r";
const wchar_t kDigits[] = L"0123456789";

CustomValueReading Reference(const std::wstring& text) {
  if (text.empty()) return {CustomValueVerdict::Empty, 0};
  const size_t start = text.find_first_not_of(kBlanks);
  if (start == std::wstring::npos) return {CustomValueVerdict::NotANumber, 0};
  std::wstring number = text.substr(start);
  const bool negative = number[0] == L'-';
  if (number[0] == L'-' || number[0] == L'+') number.erase(0, 1);
  if (number.empty() || number.find_first_not_of(kDigits) != std::wstring::npos)
    return {CustomValueVerdict::NotANumber, 0};
  // Magnitude judged by its significant digits, so no arithmetic can wrap.
  const size_t first = number.find_first_not_of(L'0');
  const std::wstring significant = first == std::wstring::npos ? L"" : number.substr(first);
  if (significant.size() > 2) return {CustomValueVerdict::OutOfRange, 0};
  int32_t magnitude = 0;
  if (significant.size() == 1) magnitude = significant[0] - L'0';
  if (significant.size() == 2) magnitude = (significant[0] - L'0') * 10 + (significant[1] - L'0');
  return {CustomValueVerdict::Accepted, negative ? -magnitude : magnitude};
}

// The lenient reading: blanks, sign, then the digits up to the first other
// character; no digits read as 0. At most 15 digits fit easily in 64 bits.
int64_t LenientReference(const std::wstring& text) {
  size_t i = text.find_first_not_of(kBlanks);
  if (i == std::wstring::npos) return 0;
  const bool negative = text[i] == L'-';
  if (text[i] == L'-' || text[i] == L'+') ++i;
  const size_t end = text.find_first_not_of(kDigits, i);
  const std::wstring digits =
      text.substr(i, end == std::wstring::npos ? std::wstring::npos : end - i);
  const int64_t magnitude =
      digits.empty() ? 0 : std::stoll(std::string(digits.begin(), digits.end()));
  return negative ? -magnitude : magnitude;
}

const char* Name(CustomValueVerdict verdict) {
  switch (verdict) {
    case CustomValueVerdict::Empty: return "empty";
    case CustomValueVerdict::NotANumber: return "not a number";
    case CustomValueVerdict::OutOfRange: return "out of range";
    case CustomValueVerdict::Accepted: return "accepted";
  }
  return "?";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::wstring text = fuzz::TakeText(data, size, false);
  if (text.size() > kCustomFieldChars) text.resize(kCustomFieldChars);

  const CustomValueReading got = ParseCustomValue(text);
  const CustomValueReading want = Reference(text);
  if (got.verdict != want.verdict ||
      (want.verdict == CustomValueVerdict::Accepted && got.value != want.value)) {
    fuzz::Fail("ParseCustomValue(" + fuzz::Show(text) + ") gave " + Name(got.verdict) + " " +
               std::to_string(got.value) + ", expected " + Name(want.verdict) + " " +
               std::to_string(want.value));
  }
  const int64_t lenient = ReadCustomValueLenient(text);
  if (lenient != LenientReference(text)) {
    fuzz::Fail("ReadCustomValueLenient(" + fuzz::Show(text) + ") gave " + std::to_string(lenient) +
               ", expected " + std::to_string(LenientReference(text)));
  }
  return 0;
}
