// What names the main window and its controls: the window class, the title
// and the control identifiers.
#pragma once

// Control identifiers; 0 means the control has none.
enum ControlId : int {
  kIdBrowse = 103,
  kIdOutput = 104,
  kIdOctaveDown = 105,
  kIdSemitoneDown = 106,
  kIdSemitoneUp = 107,
  kIdOctaveUp = 108,
  kIdCustom = 109,
  kIdPreset = 110,
  kIdConvert = 113,
  kIdProgress = 115,
  kIdLink = 116,
  kIdTitle = 199,
  kIdPitchDisplay = 200,
  kIdInputCaption = 201,
};

constexpr wchar_t kWindowClassName[] = L"QuirnPitchShifter";
constexpr wchar_t kWindowTitle[] = L"Quirn Brivane";
