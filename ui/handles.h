// The handles of the main window and of the controls that other files of
// the window reach. Written on the user-interface thread only, set once
// during start-up.
#pragma once

#include <windows.h>

extern HWND hWnd;
extern HWND hInput;
extern HWND hOutput;
extern HWND hCustom;
extern HWND hPreset;
extern HWND hConvert;
extern HWND hProgressText;
