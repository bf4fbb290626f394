#include "window.h"

#include "handles.h"
#include "transposition.h"
#include "window_ids.h"
#include "window_layout.h"

HWND hWnd;
HWND hInput;
HWND hOutput;
HWND hCustom;
HWND hPreset;
HWND hConvert;
HWND hProgressText;

namespace {

HWND hLink;
HBRUSH hBackgroundBrush;
HFONT hTonalitaFont;
// The section heading has no identifier, so the default-font pass knows it
// by its window; by its font it could not, since a heading font that failed
// would match every control still without one.
HWND hHeading;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);

HFONT MakeFont(ControlFont font) {
  const FontStyle& style = kFonts[static_cast<int>(font)];
  return CreateFontW(style.height, 0, 0, 0, style.weight, style.italic, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0,
                     kFontFace);
}

HWND MakeControl(HWND parent, const ControlRow& row) {
  return CreateWindowExW(0, row.cls, row.text, row.style, row.x, row.y, row.width, row.height,
                         parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.id)), nullptr,
                         nullptr);
}

void SetFont(HWND control, HFONT font) {
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void Keep(Kept kept, HWND control) {
  switch (kept) {
    case Kept::kNone: break;
    case Kept::kInput: hInput = control; break;
    case Kept::kOutput: hOutput = control; break;
    case Kept::kHeading: hHeading = control; break;
    case Kept::kCustom: hCustom = control; break;
    case Kept::kPreset: hPreset = control; break;
    case Kept::kConvert: hConvert = control; break;
    case Kept::kProgress: hProgressText = control; break;
    case Kept::kLink: hLink = control; break;
  }
}

void FillPresetList(HWND list) {
  for (const PresetEntry& entry : kPresetTable)
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.label));
  SendMessageW(list, CB_SETCURSEL, 0, 0);  // no selection-change notification
}

// Controls that keep a font of their own.
BOOL CALLBACK GiveDefaultFont(HWND child, LPARAM font) {
  if (child == hHeading) return TRUE;
  const LONG_PTR id = GetWindowLongPtrW(child, GWLP_ID);
  for (const ControlRow& row : kControls)
    if (row.id != 0 && row.id == id && row.font != ControlFont::kDefault) return TRUE;
  SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
  return TRUE;
}

}  // namespace

HBRUSH CreateBackgroundBrush() {
  hBackgroundBrush = CreateSolidBrush(kBlack);
  return hBackgroundBrush;
}

void CreateControls(HWND w) {
  HFONT defaultFont = MakeFont(ControlFont::kDefault);
  for (const ControlRow& row : kControls) {
    HWND control = MakeControl(w, row);
    Keep(row.kept, control);
    if (row.font != ControlFont::kDefault) {
      HFONT font = MakeFont(row.font);
      if (row.font == ControlFont::kHeading) hTonalitaFont = font;
      SetFont(control, font);
    }
    if (row.kept == Kept::kPreset) FillPresetList(control);
  }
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
