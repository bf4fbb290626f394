// The rules' sources also hold the control-bound operations; the fuzzers and
// the benchmark call only the pure functions, so these controls never answer
// anything. The unit tests link a fake that behaves (tests/unit).
#include "controls.h"

void SetPitchDisplayText(const std::wstring&) {}
std::wstring GetCustomFieldText() { return L""; }
void SetCustomFieldText(const std::wstring&) {}
void SelectPresetRow(int) {}
void ShowWarningBox(const std::wstring&, const std::wstring&) {}
std::wstring GetInputFieldText() { return L""; }
void SetOutputFieldText(const std::wstring&) {}
