#include "system_library.h"

#include <windows.h>

void* SystemProcedure(const wchar_t* dll, const char* name) {
  // From the system folder only: never a DLL of the same name in the
  // program's folder or the current folder. Never freed, so an address
  // handed out stays good for the life of the process.
  HMODULE module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!module) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(module, name));
}
