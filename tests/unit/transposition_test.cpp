#include "transposition.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

struct StrictCase {
  const wchar_t* text;
  CustomValueVerdict verdict;
  int32_t value;
};

constexpr auto E = CustomValueVerdict::Empty;
constexpr auto N = CustomValueVerdict::NotANumber;
constexpr auto R = CustomValueVerdict::OutOfRange;
constexpr auto A = CustomValueVerdict::Accepted;

const StrictCase kStrictCases[] = {
    {L"", E, 0},
    {L"0", A, 0},
    {L"7", A, 7},
    {L"-5", A, -5},
    {L"+5", A, 5},
    {L"-0", A, 0},
    {L"007", A, 7},
    {L"05", A, 5},
    {L"99", A, 99},
    {L"-99", A, -99},
    {L"+99", A, 99},
    {L" 5", A, 5},
    {L"\t-3", A, -3},
    {L"   12", A, 12},
    {L"00000000000099", A, 99},
    {L"100", R, 0},
    {L"-100", R, 0},
    {L"123", R, 0},
    {L"4294967297", R, 0},            // beyond 32 bits does not wrap
    {L"99999999999999999999", R, 0},  // first 15 digits still too large
    {L"-", N, 0},
    {L"+", N, 0},
    {L" ", N, 0},
    {L"   ", N, 0},
    {L"5 ", N, 0},
    {L"5a", N, 0},
    {L"3.5", N, 0},
    {L"0x5", N, 0},
    {L"1e2", N, 0},
    {L"- 5", N, 0},
    {L"--5", N, 0},
    {L"+-5", N, 0},
    {L"abc", N, 0},
    {L"\uFF15", N, 0},   // full-width digit five: ASCII digits only
    {L"\u00A05", N, 0},  // no-break space is not leading white space
    // Judged by the first 15 characters only.
    {L"000000000000005x", A, 5},
    {L"0000000000000001", A, 0},
};

TEST(ParseCustomValue, StrictReadingTable) {
  for (const StrictCase& c : kStrictCases) {
    const CustomValueReading r = ParseCustomValue(c.text);
    EXPECT_EQ(r.verdict, c.verdict)
        << "text '" << testing::PrintToString(std::wstring(c.text)) << "'";
    if (c.verdict == A) {
      EXPECT_EQ(r.value, c.value) << testing::PrintToString(std::wstring(c.text));
    }
  }
}

TEST(ReadCustomValueLenient, Table) {
  const struct {
    const wchar_t* text;
    int64_t value;
  } cases[] = {
      {L"", 0},
      {L"5", 5},
      {L"05", 5},
      {L"+5", 5},
      {L" 5", 5},
      {L"5x", 5},
      {L"-5", -5},
      {L"-", 0},
      {L"abc", 0},
      {L"3.5", 3},
      {L"  -12z", -12},
      {L"108", 108},
      {L"4294967297", 4294967297LL},
      {L"1234567890123456789", 123456789012345LL},  // first 15 characters
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadCustomValueLenient(c.text), c.value)
        << testing::PrintToString(std::wstring(c.text));
}

TEST(PitchTexts, LabelAndFieldForms) {
  const struct {
    int32_t shift;
    const wchar_t* label;
    const wchar_t* field;
  } cases[] = {
      {0, L"+0", L"0"},
      {7, L"+7", L"7"},
      {-5, L"-5", L"-5"},
      {108, L"+108", L"108"},
      {-99, L"-99", L"-99"},
      {std::numeric_limits<int32_t>::max(), L"+2147483647", L"2147483647"},
      {std::numeric_limits<int32_t>::min(), L"-2147483648", L"-2147483648"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PitchLabelText(c.shift), c.label);
    EXPECT_EQ(PitchFieldText(c.shift), c.field);
  }
}

}  // namespace
