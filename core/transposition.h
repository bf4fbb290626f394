// The rules by which the shift is read and shown: pure, no controls.
#pragma once

#include <cstdint>
#include <string>

enum class CustomValueVerdict { Empty, NotANumber, OutOfRange, Accepted };
struct CustomValueReading {
  CustomValueVerdict verdict;
  int32_t value;  // holds when Accepted
};

constexpr int32_t kCustomValueMin = -99;
constexpr int32_t kCustomValueMax = 99;
constexpr size_t kCustomFieldChars = 15;  // both readings look at no more

// The strict reading, used when the field changes.
CustomValueReading ParseCustomValue(const std::wstring& text);
// The lenient reading, used to decide whether the field still shows the shift.
// Wider than 32 bits so that a long digit run never equals a 32-bit value by
// wrapping.
int64_t ReadCustomValueLenient(const std::wstring& text);

std::wstring PitchLabelText(int32_t shift);  // "+0", "+7", "-5"
std::wstring PitchFieldText(int32_t shift);  // "0", "7", "-5"
int PresetRowForPitch(int32_t shift);        // 1..12, or 0

struct PresetEntry {
  const wchar_t* label;
  int32_t shift;  // meaningless for row 0
};
constexpr int kPresetRows = 13;
extern const PresetEntry kPresetTable[kPresetRows];
