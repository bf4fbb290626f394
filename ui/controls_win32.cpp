// The control actions of core/controls.h (for the shift operations and the
// path fields), over the real controls.
#include <windows.h>

#include "controls.h"
#include "handles.h"
#include "transposition.h"
#include "window_ids.h"

namespace {

std::wstring ReadText(HWND control, size_t maxChars) {
  std::wstring text(maxChars + 1, L'\0');
  const int length = GetWindowTextW(control, &text[0], static_cast<int>(text.size()));
  text.resize(length > 0 ? static_cast<size_t>(length) : 0);
  return text;
}

// The whole text: the path fields are cut by PathFieldText, which knows
// where a cut may fall.
std::wstring ReadWholeText(HWND control) {
  const int length = GetWindowTextLengthW(control);
  return ReadText(control, length > 0 ? static_cast<size_t>(length) : 0);
}

}  // namespace

void SetPitchDisplayText(const std::wstring& text) {
  SetWindowTextW(GetDlgItem(hWnd, kIdPitchDisplay), text.c_str());
}

std::wstring GetCustomFieldText() { return ReadText(hCustom, kCustomFieldChars); }

// The edit control sends EN_CHANGE before this returns, which runs
// ApplyCustomValue on the new text.
void SetCustomFieldText(const std::wstring& text) { SetWindowTextW(hCustom, text.c_str()); }

void SelectPresetRow(int row) { SendMessageW(hPreset, CB_SETCURSEL, static_cast<WPARAM>(row), 0); }

void ShowWarningBox(const std::wstring& text, const std::wstring& title) {
  MessageBoxW(hWnd, text.c_str(), title.c_str(), MB_OK | MB_ICONWARNING);
}

std::wstring GetInputFieldText() { return ReadWholeText(hInput); }

std::wstring GetOutputFieldText() { return ReadWholeText(hOutput); }

void SetOutputFieldText(const std::wstring& text) { SetWindowTextW(hOutput, text.c_str()); }
