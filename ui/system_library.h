// Functions of system DLLs that only some user actions need, loaded on first
// use so that start-up does not pay for them.
#pragma once

// The address of `name` in the system folder's `dll`, loading it if need be;
// null when either cannot be found. Callers keep only an address found, so a
// failed load is tried again at the next use.
void* SystemProcedure(const wchar_t* dll, const char* name);

template <typename Function>
Function SystemFunction(const wchar_t* dll, const char* name) {
  return reinterpret_cast<Function>(SystemProcedure(dll, name));
}
