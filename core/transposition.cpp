/*
 * Reads a shift from typed text, strictly or leniently, and writes it back as text or as a preset
 * row. Both readings cut the text to the field length, then skip blanks and take one sign; only
 * the strict one rejects leftovers and values past the limit. Every function depends just on its
 * argument and constants, so calls may come in any order.
 */
#include "transposition.h"

#include "texts.h"

static_assert(sizeof kPresetLabels / sizeof kPresetLabels[0] == kPresetRows, "a label per row");

const PresetEntry kPresetTable[kPresetRows] = {
    {kPresetLabels[0], 0},  {kPresetLabels[1], -6}, {kPresetLabels[2], -5}, {kPresetLabels[3], -4},
    {kPresetLabels[4], -3}, {kPresetLabels[5], -2}, {kPresetLabels[6], -1}, {kPresetLabels[7], 1},
    {kPresetLabels[8], 2},  {kPresetLabels[9], 3},  {kPresetLabels[10], 4}, {kPresetLabels[11], 5},
    {kPresetLabels[12], 6},
};

namespace {

// Classic-locale white space and ASCII digits only.
bool IsBlank(wchar_t c) {
  return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

std::wstring FirstChars(const std::wstring& text) { return text.substr(0, kCustomFieldChars); }

}  // namespace

CustomValueReading ParseCustomValue(const std::wstring& whole) {
  const std::wstring text = FirstChars(whole);
  if (text.empty()) return {CustomValueVerdict::Empty, 0};
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
    negative = text[i] == L'-';
    ++i;
  }
  const size_t firstDigit = i;
  int32_t magnitude = 0;
  bool tooLarge = false;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    // Digits stop being added once the limit is passed, so a long run cannot overflow: "1234"
    // stays at 123, while "0099" still gives 99.
    if (!tooLarge) magnitude = magnitude * 10 + (text[i] - L'0');
    if (magnitude > kCustomValueMax) tooLarge = true;
  }
  // Comes before the range test, so "100x" is NotANumber, not OutOfRange; a lone sign or a
  // trailing blank ends here too.
  if (i == firstDigit || i != text.size()) return {CustomValueVerdict::NotANumber, 0};
  if (tooLarge) return {CustomValueVerdict::OutOfRange, 0};
  return {CustomValueVerdict::Accepted, negative ? -magnitude : magnitude};
}

int64_t ReadCustomValueLenient(const std::wstring& whole) {
  const std::wstring text = FirstChars(whole);
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
    negative = text[i] == L'-';
    ++i;
  }
  int64_t magnitude = 0;  // at most 15 digits: fits
  for (; i < text.size() && IsDigit(text[i]); ++i) magnitude = magnitude * 10 + (text[i] - L'0');
  return negative ? -magnitude : magnitude;
}

std::wstring PitchFieldText(int32_t shift) { return std::to_wstring(shift); }

std::wstring PitchLabelText(int32_t shift) {
  return shift >= 0 ? L"+" + std::to_wstring(shift) : std::to_wstring(shift);
}

int PresetRowForPitch(int32_t shift) {
  // Row 0 is skipped because its 0 is no real shift; 0 and 7 both return 0.
  for (int row = 1; row < kPresetRows; ++row)
    if (kPresetTable[row].shift == shift) return row;
  return 0;
}
