#include "window.h"

#include "handles.h"
#include "link.h"
#include "texts.h"
#include "transposition.h"
#include "window_ids.h"

HWND hWnd;
HWND hInput;
HWND hOutput;
HWND hCustom;
HWND hPreset;
HWND hConvert;
HWND hProgressText;
HWND hLink;
HBRUSH hBackgroundBrush;
HFONT hTonalitaFont;

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);

HFONT MakeFont(int height, int weight, bool italic) {
  return CreateFontW(height, 0, 0, 0, weight, italic, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, L"Segoe UI");
}

HWND MakeControl(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y,
                 int width, int height, int id) {
  return CreateWindowExW(0, cls, text, style, x, y, width, height, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

void SetFont(HWND control, HFONT font) {
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

// The section heading has no identifier, so the default-font pass knows it
// by its window; by its font it could not, since a heading font that failed
// would match every control still without one.
HWND hHeading;

// Controls that keep a font of their own.
BOOL CALLBACK GiveDefaultFont(HWND child, LPARAM font) {
  switch (GetWindowLongPtrW(child, GWLP_ID)) {
    case kIdTitle:
    case kIdPitchDisplay:
    case kIdConvert:
    case kIdProgress:
    case kIdLink: return TRUE;
  }
  if (child == hHeading) return TRUE;
  SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
  return TRUE;
}

}  // namespace

void CreateControls(HWND w) {
  const DWORD child = WS_CHILD | WS_VISIBLE;
  HFONT defaultFont = MakeFont(16, FW_NORMAL, false);

  HWND title =
      MakeControl(w, L"STATIC", kWindowTitle, child | SS_CENTER, 20, 15, 760, 110, kIdTitle);
  SetFont(title, MakeFont(90, FW_BOLD, false));

  int row = 135;
  MakeControl(w, L"STATIC", kInputCaptionText, child, 35, row, 150, 20, kIdInputCaption);
  hInput = MakeControl(w, L"EDIT", L"", child | WS_BORDER | ES_READONLY, 35, row + 20, 660, 25, 0);
  MakeControl(w, L"BUTTON", kBrowseText, child, 700, row + 19, 80, 27, kIdBrowse);

  row = 190;
  MakeControl(w, L"STATIC", kOutputCaptionText, child, 35, row, 60, 20, 0);
  hOutput =
      MakeControl(w, L"EDIT", L"output.mp4", child | WS_BORDER, 35, row + 20, 745, 25, kIdOutput);

  row = 255;
  hHeading = MakeControl(w, L"STATIC", kPitchHeadingText, child | SS_CENTER, 20, row, 760, 24, 0);
  hTonalitaFont = MakeFont(19, FW_BOLD, false);
  SetFont(hHeading, hTonalitaFont);

  MakeControl(w, L"BUTTON", kOctaveDownText, child, 80, row + 35, 80, 30, kIdOctaveDown);
  MakeControl(w, L"BUTTON", kSemitoneDownText, child, 170, row + 35, 80, 30, kIdSemitoneDown);
  HWND display = MakeControl(w, L"STATIC", L"0", child | SS_CENTER | SS_CENTERIMAGE, 350, row + 30,
                             100, 40, kIdPitchDisplay);
  SetFont(display, MakeFont(20, FW_BOLD, false));
  MakeControl(w, L"BUTTON", kSemitoneUpText, child, 530, row + 35, 80, 30, kIdSemitoneUp);
  MakeControl(w, L"BUTTON", kOctaveUpText, child, 620, row + 35, 80, 30, kIdOctaveUp);

  row = 255 + 90;
  MakeControl(w, L"STATIC", kCustomCaptionText, child, 35, row, 140, 20, 0);
  hCustom = MakeControl(w, L"EDIT", L"0", child | WS_BORDER, 180, row, 60, 25, kIdCustom);

  row = 345 + 40;
  MakeControl(w, L"STATIC", kPresetCaptionText, child, 35, row, 60, 20, 0);
  hPreset =
      MakeControl(w, L"COMBOBOX", L"", child | CBS_DROPDOWNLIST, 100, row, 500, 200, kIdPreset);
  for (const PresetEntry& entry : kPresetTable)
    SendMessageW(hPreset, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.label));
  SendMessageW(hPreset, CB_SETCURSEL, 0, 0);  // no selection-change notification

  row = 385 + 45;
  hConvert = MakeControl(w, L"BUTTON", kConvertText, child, 20, row, 760, 40, kIdConvert);
  SetFont(hConvert, MakeFont(18, FW_BOLD, false));

  // Hidden until a conversion runs.
  hProgressText = MakeControl(w, L"STATIC", kProgressLabelText, WS_CHILD | SS_CENTER, 20, 465, 760,
                              20, kIdProgress);
  SetFont(hProgressText, MakeFont(18, FW_BOLD, false));

  hLink = MakeControl(w, L"STATIC", kLinkLabelText, child | SS_NOTIFY | SS_RIGHT, 550, 500, 230, 20,
                      kIdLink);
  SetFont(hLink, MakeFont(15, FW_NORMAL, true));

  EnumChildWindows(w, GiveDefaultFont, reinterpret_cast<LPARAM>(defaultFont));
}

LRESULT AnswerStaticColour(HDC dc, HWND control) {
  SetBkColor(dc, kBlack);
  COLORREF text = kWhite;
  if (control == GetDlgItem(hWnd, kIdTitle)) {
    text = kRed;
  } else if (control == hProgressText) {
    text = kYellow;
  } else if (control == hLink) {
    text = kRed;
  }
  SetTextColor(dc, text);
  return reinterpret_cast<LRESULT>(hBackgroundBrush);
}

LRESULT AnswerEditColour(HDC dc) {
  SetBkColor(dc, kBlack);
  SetTextColor(dc, kWhite);
  return reinterpret_cast<LRESULT>(hBackgroundBrush);
}

void DestroyMainWindow() { DestroyWindow(hWnd); }

void ReleaseDrawingObjects() {
  DeleteObject(hBackgroundBrush);
  DeleteObject(hTonalitaFont);
}
