// Functions of system DLLs that only some user actions need, loaded on first
// use so that start-up does not pay for them.
#pragma once

// The address of `name` in the system folder's `dll`, loading it once; null
// when either cannot be found.
void* SystemProcedure(const wchar_t* dll, const char* name);

template <typename Function>
Function SystemFunction(const wchar_t* dll, const char* name) {
  return reinterpret_cast<Function>(SystemProcedure(dll, name));
}
