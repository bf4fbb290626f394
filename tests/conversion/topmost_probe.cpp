// Shows one ownerless MB_TOPMOST message box, as the program shows its result
// messages, so a test can see what the platform makes of that flag.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  MessageBoxW(nullptr, L"probe", L"qb topmost probe", MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
  return 0;
}
