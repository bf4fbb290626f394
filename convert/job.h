// One conversion job, from its start to its result: the output claimed and
// the worker started (PrepareJob, StartWorker); on the worker, the input
// probed, the converter run with its progress posted to the window, the
// claim settled and the result posted (RunFFmpegProcess); the job taken
// back by the window with its result (TakeJob); and the stop of the jobs
// still running when the program ends. It knows no window but the handle a
// job is given; the window's side is in ui/ (conversion_start, job_progress,
// conversion_result).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "ffmpeg_line.h"
#include "output_claim.h"
#include "probe_text.h"

// What a job's worker posts to the window it was given; the window's
// procedure hands each to the window's side of the conversion.
// The result: wParam the result code, lParam the job.
constexpr UINT WM_CONVERSION_DONE = WM_APP + 1;
// The job's progress: wParam the packed report, lParam the job.
constexpr UINT WM_JOB_PROGRESS = WM_APP + 2;

// The request taken when the button was pressed, the claimed output, the
// folder the output was resolved in, and the window that receives the
// result. It comes back with the result, with the converter's last lines.
struct ConversionJob {
  ConversionRequest request;
  OutputClaim claim;
  std::wstring currentDir;
  HWND window = nullptr;
  std::wstring converterLines;
  // After exit code 0: what stands at the claimed path.
  OutputCheck output = OutputCheck::kWritten;
  // The input's duration as the probe read it and the position of the
  // converter's last progress line: a success that stopped short of the
  // duration says so (hundredths of a second, kUnknownTime when unknown).
  int64_t inputDuration = kUnknownTime;
  int64_t convertedLength = kUnknownTime;
  // Whoever sets it first keeps or removes the claim: the worker, or the
  // program's end when the worker takes too long.
  std::atomic<bool> claimSettled{false};
};

// Resolves and claims the request's output against the current folder of
// this moment, which the converter is then started in: the file dialog may
// move it meanwhile. An existing file is never written over. The job, for
// `window`, when `claimed` is kClaimed; none otherwise.
std::unique_ptr<ConversionJob> PrepareJob(const ConversionRequest& request, HWND window,
                                          ClaimResult& claimed);
// Starts the worker on a prepared job, which it has until it reports. False
// when the thread cannot be created: then the claimed output is removed.
bool StartWorker(std::unique_ptr<ConversionJob> job);

// The worker thread's start routine; `job` is the ConversionJob, which goes
// back to the window's thread with WM_CONVERSION_DONE.
DWORD WINAPI RunFFmpegProcess(LPVOID job);

// A probe that has not ended by then is ended: the conversion never waits
// longer for it.
constexpr DWORD kProbeLimitMs = 10000;
// The short run of the converter before the conversion: the duration of the
// input as the converter reads it, or kUnknownTime; `picture` and `sound`
// get what its description says of the picture and the sound (the defaults
// when the probe fails).
int64_t ProbeInput(const std::wstring& converter, const std::wstring& inputPath,
                   const std::wstring& currentDir, PictureFacts& picture, SoundFacts& sound);

// The running jobs, handed to a worker and not yet reported, are known to
// the user-interface thread alone: a result message names one of them, and
// anything else posted to the window is never taken for a job.
// The job a message's lParam names, taken back from the running ones; none
// when it names no job of ours.
std::unique_ptr<ConversionJob> TakeJob(LPARAM job);
// Whether a message's lParam names a job that has not reported its result.
bool IsRunningJob(LPARAM job);

// The end of the program during a conversion: the converters are ended and
// their workers get a few seconds to remove the outputs they claimed.
// Keeps the handle of a worker just started, until the program ends; the
// handles of workers that have ended are let go meanwhile. User-interface
// thread only.
void KeepWorker(HANDLE thread);
// At the close, before the window goes (which can take seconds): ends every
// converter and keeps any later one from starting, a worker still probing
// included; each worker then removes the output it claimed. Nothing is
// waited for. User-interface thread only.
void BeginStoppingConversions();
// At the session's end, and once the window is gone: the same, then waits,
// a few seconds at most, for the workers to finish with what they hold.
// User-interface thread only.
void StopConversions();
