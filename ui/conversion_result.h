// The end of a job on the window's side: the busy state ended, then the
// result box, from a timer, and never once the window is closing.
#pragma once

#include <windows.h>

#include <cstdint>

// Timer 2: the results waiting for their box. Its ticks come only when
// nothing else is queued for the window's thread.
constexpr UINT_PTR kResultTimerId = 2;

// For each WM_CONVERSION_DONE: the result code and the job it names. The
// window is idle when it returns; the box follows on timer 2.
void FinishConversion(uint32_t resultCode, LPARAM postedJob);
// For each tick of timer 2: the waiting results' boxes, oldest first.
void ShowWaitingResults();
// At the close or the session's end: no result box appears from then on.
void HoldBackResults();
