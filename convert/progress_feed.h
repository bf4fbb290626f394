// The worker's side of a job's progress: the progress lines read while the
// conversion runs, posted to the window.
#pragma once

#include <windows.h>

#include <cstdint>

#include "progress_rules.h"

// The window hears of the progress at most this often.
constexpr ULONGLONG kProgressPostMs = 200;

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
