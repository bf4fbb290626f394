// A stand-in for the window's controls that behaves as the real ones do.
#pragma once

#include <string>
#include <vector>

constexpr int kNoRow = -100;

struct FakeWindow {
  std::wstring pitchDisplay = L"0";
  std::wstring customField = L"0";
  int presetRow = 0;
  // The row the program last selected (SelectPresetRow), kNoRow before any:
  // a pick by the user moves presetRow but is not the program's doing.
  int selectedRow = kNoRow;
  std::wstring inputField;
  std::wstring outputField = L"output.mp4";
  std::vector<std::wstring> warnings;  // text of each warning box, in order
  std::vector<std::wstring> warningTitles;
  // "display" for each pitch-display write (the start of a refresh),
  // "output" for each output-field write.
  std::vector<std::string> calls;
};

extern FakeWindow fake;

// Back to the state right after the window was created, `pitch` 0.
void ResetFakeWindow();
// The user's own edit of the custom-value field: a change like any other.
void UserTypesCustomField(const std::wstring& text);
// The user's pick in the preset list: the list moves, then reports it.
void UserPicksPreset(int row);
