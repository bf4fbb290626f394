// The main window: its controls, its drawing objects (the brush and the
// fonts, made and released here), colours and closing.
#pragma once

#include <windows.h>

// The black brush of the window class and of both colour answers; made
// before the class is registered.
HBRUSH CreateBackgroundBrush();
// Builds every control with its font; the window is `window`, since hWnd is
// not set yet while creation runs.
void CreateControls(HWND window);
// The colour answers; both hand out the one black brush.
LRESULT AnswerStaticColour(HDC dc, HWND control);
LRESULT AnswerEditColour(HDC dc);
void DestroyMainWindow();
// The brush and the heading font; the other fonts live as long as the process.
void ReleaseDrawingObjects();
