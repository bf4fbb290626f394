// Process entry: prepares the platform, creates the window, runs the loop.
#include <windows.h>

#include <commctrl.h>

#include "dispatch.h"
#include "handles.h"
#include "job.h"
#include "texts.h"
#include "window.h"
#include "window_ids.h"
#include "window_layout.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  // No box of Windows' own for a missing disk or file: the call fails and
  // the program reports it. The converter inherits the mode, so a missing
  // DLL of its own ends it with a code the result message explains. Crash
  // boxes are left to Windows Error Reporting, which keeps its report.
  SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);

  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);

  HBRUSH background = CreateBackgroundBrush();

  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WndProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.lpszClassName = kWindowClassName;
  const bool registered = RegisterClassExW(&wc) != 0;

  if (registered)
    hWnd = CreateWindowExW(0, kWindowClassName, kWindowTitle, kMainWindowStyle, CW_USEDEFAULT,
                           CW_USEDEFAULT, kMainWindowWidth, kMainWindowHeight, nullptr, nullptr,
                           instance, nullptr);
  // Without a window the loop below would never end, and nobody could see
  // or close the process.
  if (!hWnd) {
    // A window destroyed inside its creation has posted the quit of a loop
    // that never ran; the box's own loop would take it and close at once.
    MSG quit;
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    MessageBoxW(nullptr, kNoWindowText, kErrorTitle, MB_OK | MB_ICONERROR);
    return 0;
  }
  ShowWindow(hWnd, showCommand);
  UpdateWindow(hWnd);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // The window is gone; the close has begun the stop, and here its workers
  // finish with what they hold (or whatever else ended the loop stops them
  // here): nothing is left behind.
  StopConversions();
  return static_cast<int>(msg.wParam);
}
