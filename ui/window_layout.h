// The main window as creation builds it: its size and style, the seven fonts
// and the nineteen controls in creation order. CreateControls walks the
// table; nothing else places a control.
#pragma once

#include <windows.h>

#include "link.h"
#include "texts.h"
#include "window_ids.h"

// Caption, system menu and minimise box: no sizing, no maximising.
constexpr DWORD kMainWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr int kMainWindowWidth = 800;  // outer size, frame and title bar included
constexpr int kMainWindowHeight = 560;

constexpr wchar_t kFontFace[] = L"Segoe UI";

// A font of its own is made right after its control; the default font,
// before any control, goes to every control without one.
enum class ControlFont { kDefault, kTitle, kHeading, kDisplay, kConvert, kProgress, kLink };
struct FontStyle {
  int height;  // cell height in pixels
  int weight;
  bool italic;
};
// Indexed by ControlFont.
constexpr FontStyle kFonts[] = {
    {16, FW_NORMAL, false}, {90, FW_BOLD, false}, {19, FW_BOLD, false},  {20, FW_BOLD, false},
    {18, FW_BOLD, false},   {18, FW_BOLD, false}, {15, FW_NORMAL, true},
};

// The controls the window keeps a handle of.
enum class Kept { kNone, kInput, kOutput, kHeading, kCustom, kPreset, kConvert, kProgress, kLink };

struct ControlRow {
  const char* name;  // what the control is, for reading the table
  const wchar_t* cls;
  const wchar_t* text;
  DWORD style;
  int x, y, width, height;
  int id;  // 0: none
  ControlFont font;
  Kept kept;
};

constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;
// Rows: each band's controls are placed from its top.
constexpr int kInputRow = 135;
constexpr int kOutputRow = 190;
constexpr int kPitchRow = 255;
constexpr int kCustomRow = kPitchRow + 90;
constexpr int kPresetRow = kCustomRow + 40;
constexpr int kConvertRow = kPresetRow + 45;

constexpr ControlRow kControls[] = {
    {"title", L"STATIC", kWindowTitle, kShown | SS_CENTER, 20, 15, 760, 110, kIdTitle,
     ControlFont::kTitle, Kept::kNone},
    {"input caption", L"STATIC", kInputCaptionText, kShown, 35, kInputRow, 150, 20, kIdInputCaption,
     ControlFont::kDefault, Kept::kNone},
    {"input field", L"EDIT", L"", kShown | WS_BORDER | ES_READONLY, 35, kInputRow + 20, 660, 25, 0,
     ControlFont::kDefault, Kept::kInput},
    {"browse", L"BUTTON", kBrowseText, kShown, 700, kInputRow + 19, 80, 27, kIdBrowse,
     ControlFont::kDefault, Kept::kNone},
    {"output caption", L"STATIC", kOutputCaptionText, kShown, 35, kOutputRow, 60, 20, 0,
     ControlFont::kDefault, Kept::kNone},
    {"output field", L"EDIT", L"output.mp4", kShown | WS_BORDER, 35, kOutputRow + 20, 745, 25,
     kIdOutput, ControlFont::kDefault, Kept::kOutput},
    {"heading", L"STATIC", kPitchHeadingText, kShown | SS_CENTER, 20, kPitchRow, 760, 24, 0,
     ControlFont::kHeading, Kept::kHeading},
    {"-1 octave", L"BUTTON", kOctaveDownText, kShown, 80, kPitchRow + 35, 80, 30, kIdOctaveDown,
     ControlFont::kDefault, Kept::kNone},
    {"-1 semitone", L"BUTTON", kSemitoneDownText, kShown, 170, kPitchRow + 35, 80, 30,
     kIdSemitoneDown, ControlFont::kDefault, Kept::kNone},
    {"pitch display", L"STATIC", L"0", kShown | SS_CENTER | SS_CENTERIMAGE, 350, kPitchRow + 30,
     100, 40, kIdPitchDisplay, ControlFont::kDisplay, Kept::kNone},
    {"+1 semitone", L"BUTTON", kSemitoneUpText, kShown, 530, kPitchRow + 35, 80, 30, kIdSemitoneUp,
     ControlFont::kDefault, Kept::kNone},
    {"+1 octave", L"BUTTON", kOctaveUpText, kShown, 620, kPitchRow + 35, 80, 30, kIdOctaveUp,
     ControlFont::kDefault, Kept::kNone},
    {"custom caption", L"STATIC", kCustomCaptionText, kShown, 35, kCustomRow, 140, 20, 0,
     ControlFont::kDefault, Kept::kNone},
    {"custom field", L"EDIT", L"0", kShown | WS_BORDER, 180, kCustomRow, 60, 25, kIdCustom,
     ControlFont::kDefault, Kept::kCustom},
    {"preset caption", L"STATIC", kPresetCaptionText, kShown, 35, kPresetRow, 60, 20, 0,
     ControlFont::kDefault, Kept::kNone},
    // The height includes the opened list; creation fills it from kPresetTable.
    {"preset list", L"COMBOBOX", L"", kShown | CBS_DROPDOWNLIST, 100, kPresetRow, 500, 200,
     kIdPreset, ControlFont::kDefault, Kept::kPreset},
    {"convert", L"BUTTON", kConvertText, kShown, 20, kConvertRow, 760, 40, kIdConvert,
     ControlFont::kConvert, Kept::kConvert},
    // Hidden until a conversion runs.
    {"progress", L"STATIC", kProgressLabelText, WS_CHILD | SS_CENTER, 20, 465, 760, 20, kIdProgress,
     ControlFont::kProgress, Kept::kProgress},
    {"link", L"STATIC", kLinkLabelText, kShown | SS_NOTIFY | SS_RIGHT, 550, 500, 230, 20, kIdLink,
     ControlFont::kLink, Kept::kLink},
};
