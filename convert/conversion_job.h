// One conversion: start checks, busy state, the converter on a worker
// thread, and the report of its result.
#pragma once

#include <windows.h>

#include <cstdint>

void RunFFmpegThread();
DWORD WINAPI RunFFmpegProcess(LPVOID job);
void BlinkProgressText();
void FinishConversion(uint32_t resultCode, LPARAM report);
// When the program ends with workers that did not finish in time (held in
// the converter search, or by a converter that would not end): removes the
// outputs claimed for them, unless a worker has settled its own.
void RemoveOutputsOfStuckJobs();
// Whether a message's lParam names a job that has not reported its result.
bool IsRunningJob(LPARAM report);
