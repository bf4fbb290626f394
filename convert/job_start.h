// The start of a job on the process side: its output claimed, then its
// worker started.
#pragma once

#include <windows.h>

#include <memory>

#include "command_line.h"
#include "conversion_job.h"
#include "output_claim.h"

// Resolves and claims the request's output against the current folder of
// this moment, which the converter is then started in: the file dialog may
// move it meanwhile. An existing file is never written over. The job, for
// `window`, when `claimed` is kClaimed; none otherwise.
std::unique_ptr<ConversionJob> PrepareJob(const ConversionRequest& request, HWND window,
                                          ClaimResult& claimed);
// Starts the worker on a prepared job, which it has until it reports. False
// when the thread cannot be created: then the claimed output is removed.
bool StartWorker(std::unique_ptr<ConversionJob> job);
