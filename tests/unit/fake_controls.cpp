#include "fake_controls.h"

#include <cstdlib>

#include "controls.h"
#include "shift_operations.h"

FakeWindow fake;

void ResetFakeWindow() {
  // `pitch` back to 0 the way the program sets it, then the controls anew.
  SetCustomFieldText(L"0");
  fake = FakeWindow{};
}

void UserTypesCustomField(const std::wstring& text) { SetCustomFieldText(text); }

void UserPicksPreset(int row) {
  fake.presetRow = row;
  SelectPreset(row);
}

void SetPitchDisplayText(const std::wstring& text) {
  fake.pitchDisplay = text;
  fake.calls.push_back("display");
}

std::wstring GetCustomFieldText() { return fake.customField.substr(0, 15); }

// Like an edit control: the change notification arrives before the write
// returns.
void SetCustomFieldText(const std::wstring& text) {
  fake.customField = text;
  ApplyCustomValue();
}

void SelectPresetRow(int row) {
  fake.presetRow = row;
  fake.selectedRow = row;
}

void ShowWarningBox(const std::wstring& text, const std::wstring& title) {
  fake.warnings.push_back(text);
  fake.warningTitles.push_back(title);
  // An endless warn-and-write-back chain would otherwise only show as a
  // stack overflow.
  if (fake.warnings.size() > 50) std::abort();
}

std::wstring GetInputFieldText() { return fake.inputField; }

std::wstring GetOutputFieldText() { return fake.outputField; }

void SetOutputFieldText(const std::wstring& text) {
  fake.outputField = text;
  fake.calls.push_back("output");
}
