#pragma once

#include <windows.h>

// The main window's procedure: hands each message to its handler.
LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
