// The taskbar button's progress (ITaskbarList3), the Windows convention for
// long work. Nothing is asked of the taskbar before it has said, with the
// registered "TaskbarButtonCreated" message, that the button exists.
#pragma once

#include <windows.h>

// Whether `message` is the taskbar's word that the button exists (again,
// after Explorer restarted).
bool IsTaskbarButtonCreated(UINT message);
void OnTaskbarButtonCreated();
// Normal progress at `percent` (0 to 100); cleared at the result.
void TaskbarShowProgress(int percent);
void TaskbarClearProgress();
