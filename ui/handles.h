// The process-wide handles of the main window and its controls. Written on
// the user-interface thread only, set once during start-up.
#pragma once

#include <windows.h>

extern HWND hWnd;
extern HWND hInput;
extern HWND hOutput;
extern HWND hCustom;
extern HWND hPreset;
extern HWND hConvert;
extern HWND hProgressText;
extern HWND hLink;
extern HBRUSH hBackgroundBrush;
extern HFONT hTonalitaFont;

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

// The conversion job reports its result code with this message.
constexpr UINT WM_CONVERSION_DONE = WM_APP + 1;
// The job's progress: wParam the packed report, lParam the job.
constexpr UINT WM_JOB_PROGRESS = WM_APP + 2;
constexpr UINT_PTR kProgressTimerId = 1;
