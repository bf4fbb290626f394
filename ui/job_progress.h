// The window's side of a job's progress: the progress label's text and the
// taskbar button, from the worker's WM_JOB_PROGRESS messages.
#pragma once

#include <windows.h>

// Shows a report of the running job; a message naming no running job, or
// holding no report, changes nothing.
void ShowJobProgress(WPARAM packed, LPARAM job);
// At the result: the label's own text back, the taskbar button cleared.
void ClearJobProgress();
