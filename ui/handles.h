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
