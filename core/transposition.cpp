#include "transposition.h"

const PresetEntry kPresetTable[kPresetRows] = {
    {L"-- Seleziona --", 0},     {L"Quinta Giù (-6)", -6},    {L"Trasposizione (-5)", -5},
    {L"Trasposizione (-4)", -4}, {L"Trasposizione (-3)", -3}, {L"Accordo (-2)", -2},
    {L"Correzione (-1)", -1},    {L"Correzione (+1)", 1},     {L"Cambio tonalità (+2)", 2},
    {L"Remix (+3)", 3},          {L"Trasposizione (+4)", 4},  {L"Trasposizione (+5)", 5},
    {L"Quinta Su (+6)", 6},
};

const wchar_t kRangeWarningText[] = L"Il valore deve essere compreso tra -99 e +99 semitoni.";
const wchar_t kRangeWarningTitle[] = L"Errore Input Tonalità";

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
    if (!tooLarge) magnitude = magnitude * 10 + (text[i] - L'0');
    if (magnitude > kCustomValueMax) tooLarge = true;
  }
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
  for (int row = 1; row < kPresetRows; ++row)
    if (kPresetTable[row].shift == shift) return row;
  return 0;
}
