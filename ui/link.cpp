#include "link.h"

#include <windows.h>

#include "system_library.h"

namespace {

using ShellOpen = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);

}  // namespace

void OpenLink() {
  // shell32 is loaded at the first click, not at start-up; a load that
  // failed is tried again at the next.
  static ShellOpen shellExecute;
  if (!shellExecute) shellExecute = SystemFunction<ShellOpen>(L"shell32.dll", "ShellExecuteW");
  if (shellExecute) shellExecute(nullptr, L"open", kLinkAddress, nullptr, nullptr, SW_SHOWNORMAL);
}
