// The worker thread of a job: the converter run on the job's request, and
// its result posted to the job's window.
#pragma once

#include <windows.h>

// The thread's start routine; `job` is the ConversionJob, which goes back
// to the window's thread with WM_CONVERSION_DONE.
DWORD WINAPI RunFFmpegProcess(LPVOID job);
