// The end of a job on the window's side: the busy state ended, then the
// result box.
#pragma once

#include <windows.h>

#include <cstdint>

// For each WM_CONVERSION_DONE: the result code and the job it names.
void FinishConversion(uint32_t resultCode, LPARAM report);
