// The few control actions that the operations on the shift
// (shift_operations) and the path fields' use (output_field) need from the
// window layer; the pure rules (transposition, output_name) touch no
// control. ui/controls_win32.cpp implements them over the real controls;
// the unit tests link a fake (tests/unit/fake_controls.cpp) that behaves
// like those controls.
#pragma once

#include <string>

// Pitch display (the static text found by its identifier).
void SetPitchDisplayText(const std::wstring& text);

// Custom-value field. Reading gives at most its first 15 characters. Writing
// behaves like a change typed by the user: ApplyCustomValue runs on the new
// text before the write returns.
std::wstring GetCustomFieldText();
void SetCustomFieldText(const std::wstring& text);

// Preset list. Selecting from the program is not a user choice: it does not
// run SelectPreset.
void SelectPresetRow(int row);

// Modal warning box owned by the main window; returns once it is closed.
void ShowWarningBox(const std::wstring& text, const std::wstring& title);

// The two path fields, each text whole; output_field.h cuts them to a path.
std::wstring GetInputFieldText();
std::wstring GetOutputFieldText();
void SetOutputFieldText(const std::wstring& text);
