// The main window: its controls, fonts, colours and closing.
#pragma once

#include <windows.h>

// Builds every control with its font; the window is `window`, since hWnd is
// not set yet while creation runs.
void CreateControls(HWND window);
// The colour answers; both hand out the one black brush.
LRESULT AnswerStaticColour(HDC dc, HWND control);
LRESULT AnswerEditColour(HDC dc);
void DestroyMainWindow();
void ReleaseDrawingObjects();
