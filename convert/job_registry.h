// The jobs handed to a worker and not yet reported, known to the
// user-interface thread alone: a result message names one of them, and
// anything else posted to the window is never taken for a job.
#pragma once

#include <windows.h>

#include <memory>

#include "conversion_job.h"

// A job whose worker has started; it is the worker's until it reports.
void AddRunningJob(ConversionJob* job);
// The job behind a result message, taken back from the running ones; none
// when the message names no job of ours.
std::unique_ptr<ConversionJob> TakeJob(LPARAM report);
// Whether a message's lParam names a job that has not reported its result.
bool IsRunningJob(LPARAM report);
// When the program ends with workers that did not finish in time (held in
// the converter search, or by a converter that would not end): removes the
// outputs claimed for them, unless a worker has settled its own.
void RemoveOutputsOfStuckJobs();
