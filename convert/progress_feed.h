// The worker's side of a job's progress: the input's duration, learnt from
// a short run of the converter before the conversion, and the progress
// lines read while the conversion runs, posted to the window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "picture_rules.h"
#include "progress_rules.h"

// A probe that has not ended by then is ended: the conversion never waits
// longer for it.
constexpr DWORD kProbeLimitMs = 3000;
// The window hears of the progress at most this often.
constexpr ULONGLONG kProgressPostMs = 200;

// The duration of the input as the converter reads it, or kUnknownTime;
// `picture` gets what its description says of the picture (the defaults
// when the probe fails).
int64_t ProbeDuration(const std::wstring& converter, const std::wstring& inputPath,
                      const std::wstring& currentDir, PictureFacts& picture);

// What the worker keeps between chunks of the converter's output.
struct ProgressFeed {
  HWND window = nullptr;
  LPARAM job = 0;  // names the job in each message
  int64_t duration = kUnknownTime;
  ProgressScan scan;
  ULONGLONG firstLineTick = 0;  // 0: no progress line yet
  ULONGLONG lastPostTick = 0;
  uint32_t lastPosted = 0;
  bool posted = false;
};

// Reads one chunk; posts WM_JOB_PROGRESS when what the window shows changes.
void FeedProgress(ProgressFeed& feed, const char* data, size_t size);
