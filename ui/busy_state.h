// The window's busy state while a job runs: the progress label shown and
// blinking on timer 1, the convert button disabled.
#pragma once

#include <windows.h>

constexpr UINT_PTR kProgressTimerId = 1;

// The label shown, timer 1 started (500 ms), the convert button disabled.
void EnterBusyState();
// One tick of timer 1: the label hidden if shown, shown if hidden; nothing
// when the timer is not running.
void BlinkProgressText();
// Timer 1 stopped; the label stays as it is.
void StopBlinking();
// The label hidden with its own text, the taskbar button cleared, the
// convert button enabled: the window is idle.
void LeaveBusyState();
