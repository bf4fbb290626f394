#include "link.h"

#include <windows.h>
#include <shellapi.h>

void OpenLink() {
  ShellExecuteW(nullptr, L"open", kLinkAddress, nullptr, nullptr, SW_SHOWNORMAL);
}
