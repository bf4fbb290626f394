#include "transposition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "fake_controls.h"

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

// Each preset as the user meets it: the pick shows the shift its label names,
// and that shift reached by typing selects the row again. Shifts no row
// names select the "-- Seleziona --" row 0.
TEST(Presets, APickShowsTheShiftItsLabelNamesAndTheShiftSelectsIt) {
  const struct {
    int row;
    const wchar_t* shown;  // the pitch display after the pick
  } picks[] = {
      {1, L"-6"}, {2, L"-5"}, {3, L"-4"}, {4, L"-3"},  {5, L"-2"},  {6, L"-1"},
      {7, L"+1"}, {8, L"+2"}, {9, L"+3"}, {10, L"+4"}, {11, L"+5"}, {12, L"+6"},
  };
  static_assert(sizeof picks / sizeof picks[0] == kPresetRows - 1, "one case per preset row");
  for (const auto& c : picks) {
    SCOPED_TRACE(c.row);
    ResetFakeWindow();
    UserPicksPreset(c.row);
    EXPECT_EQ(fake.pitchDisplay, c.shown);
    const std::wstring label = kPresetTable[c.row].label;
    const std::wstring named = L"(" + std::wstring(c.shown) + L")";
    EXPECT_EQ(label.substr(label.size() - std::min(label.size(), named.size())), named) << label;

    const int32_t shift = pitch;
    ResetFakeWindow();
    UserTypesCustomField(PitchFieldText(shift));
    EXPECT_EQ(fake.selectedRow, c.row);
    EXPECT_EQ(PresetRowForPitch(shift), c.row);
  }
  for (const wchar_t* typed : {L"0", L"7", L"-7", L"12", L"-12", L"99"}) {
    ResetFakeWindow();
    UserTypesCustomField(L"3");  // row 9 first, so that 0 is a change
    UserTypesCustomField(typed);
    EXPECT_EQ(fake.selectedRow, 0) << testing::PrintToString(std::wstring(typed));
  }
  for (int32_t shift :
       {108, -108, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()})
    EXPECT_EQ(PresetRowForPitch(shift), 0) << shift;
}

}  // namespace
