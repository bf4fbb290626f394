// A tiny window for the bench's own test: a few controls, a font of its own,
// colour answers and a message box, enough to exercise every driver command.
#include <windows.h>

#include <initializer_list>

namespace {

HBRUSH background;
HFONT bigFont;

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      HWND label = CreateWindowExW(0, L"STATIC", L"Bench sample", WS_CHILD | WS_VISIBLE, 10, 10,
                                   300, 40, hwnd, reinterpret_cast<HMENU>(11), nullptr, nullptr);
      bigFont =
          CreateFontW(30, 0, 0, 0, FW_BOLD, TRUE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, L"Segoe UI");
      SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(bigFont), TRUE);
      CreateWindowExW(0, L"EDIT", L"edit me", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 60, 200, 25,
                      hwnd, reinterpret_cast<HMENU>(12), nullptr, nullptr);
      CreateWindowExW(0, L"BUTTON", L"Warn", WS_CHILD | WS_VISIBLE, 220, 60, 80, 25, hwnd,
                      reinterpret_cast<HMENU>(13), nullptr, nullptr);
      HWND combo =
          CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 100,
                          200, 120, hwnd, reinterpret_cast<HMENU>(14), nullptr, nullptr);
      for (const wchar_t* item : {L"uno", L"due", L"tre"}) {
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
      }
      SendMessageW(combo, CB_SETCURSEL, 1, 0);
      return 0;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == 13) {
        MessageBoxW(hwnd, L"Attenzione àè", L"Avviso", MB_OK | MB_ICONWARNING);
      } else if (LOWORD(wParam) == 14 && HIWORD(wParam) == CBN_SELCHANGE) {
        LRESULT row = SendMessageW(reinterpret_cast<HWND>(lParam), CB_GETCURSEL, 0, 0);
        SetWindowTextW(GetDlgItem(hwnd, 11), row == 2 ? L"tre" : L"not tre");
      }
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
      SetBkColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 0));
      SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
      return reinterpret_cast<LRESULT>(background);
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_DESTROY: PostQuitMessage(3); return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  background = CreateSolidBrush(RGB(0, 0, 0));
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  wc.hbrBackground = background;
  wc.lpszClassName = L"BenchSample";
  RegisterClassExW(&wc);
  HWND hwnd =
      CreateWindowExW(0, L"BenchSample", L"Bench Sample", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                      CW_USEDEFAULT, CW_USEDEFAULT, 400, 300, nullptr, nullptr, instance, nullptr);
  ShowWindow(hwnd, show);
  UpdateWindow(hwnd);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}
