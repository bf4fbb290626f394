// What a job's worker posts to the window it was given; the window's
// procedure hands each to the window's side of the conversion.
#pragma once

#include <windows.h>

// The result: wParam the result code, lParam the job.
constexpr UINT WM_CONVERSION_DONE = WM_APP + 1;
// The job's progress: wParam the packed report, lParam the job.
constexpr UINT WM_JOB_PROGRESS = WM_APP + 2;
