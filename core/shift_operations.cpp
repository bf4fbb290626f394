#include "shift_operations.h"

#include <limits>
#include <string>

#include "controls.h"
#include "output_field.h"
#include "pitch.h"
#include "texts.h"
#include "transposition.h"

namespace {

// Nesting depth of the program's own writes into the custom-value field.
// A value the program writes there is never warned about: a stepped `pitch`
// outside the accepted range would otherwise warn, write itself back and
// warn again without end.
int programWrites = 0;

void WriteCustomField(const std::wstring& text) {
  ++programWrites;
  SetCustomFieldText(text);
  --programWrites;
}

void SetPitchAndRefresh(int32_t value) {
  pitch = value;
  UpdatePitchDisplay();
  UpdateOutput();
}

}  // namespace

void StepPitch(int32_t delta) {
  // Saturate at the 32-bit bounds instead of overflowing.
  const int64_t next = static_cast<int64_t>(pitch) + delta;
  const int64_t lo = std::numeric_limits<int32_t>::min();
  const int64_t hi = std::numeric_limits<int32_t>::max();
  SetPitchAndRefresh(static_cast<int32_t>(next < lo ? lo : next > hi ? hi : next));
}

void SelectPreset(int row) {
  if (row < 1 || row >= kPresetRows) return;
  SetPitchAndRefresh(kPresetTable[row].shift);
}

void ApplyCustomValue() {
  const CustomValueReading reading = ParseCustomValue(GetCustomFieldText());
  switch (reading.verdict) {
    case CustomValueVerdict::Empty: return;
    case CustomValueVerdict::NotANumber: WriteCustomField(PitchFieldText(pitch)); return;
    case CustomValueVerdict::OutOfRange:
      if (programWrites > 0) return;  // our own out-of-range `pitch`
      ShowWarningBox(kRangeWarningText, kRangeWarningTitle);
      WriteCustomField(PitchFieldText(pitch));
      return;
    case CustomValueVerdict::Accepted: SetPitchAndRefresh(reading.value); return;
  }
}

void UpdatePitchDisplay() {
  SetPitchDisplayText(PitchLabelText(pitch));
  if (ReadCustomValueLenient(GetCustomFieldText()) != pitch)
    WriteCustomField(PitchFieldText(pitch));
  SelectPresetRow(PresetRowForPitch(pitch));
}
