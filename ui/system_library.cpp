#include "system_library.h"

#include <windows.h>

#include <string>

void* SystemProcedure(const wchar_t* dll, const char* name) {
  // From the system folder only: never a DLL of the same name in the
  // program's folder or the current folder.
  wchar_t dir[MAX_PATH];
  const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  const std::wstring path = std::wstring(dir, n) + L"\\" + dll;
  HMODULE module = LoadLibraryW(path.c_str());  // kept loaded for the process
  if (!module) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(module, name));
}
