// The worker's side of a job's progress: the progress lines read while the
// conversion runs, posted to the window.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "progress_rules.h"

// The window hears of the progress at most this often, and of the latest
// report no later than this after it.
constexpr DWORD kProgressPostMs = 200;

// What the worker keeps between chunks of the converter's output. The first
// report is posted at once; the later ones by a timer every kProgressPostMs,
// which posts the latest when it differs from the last one posted, so that
// a report is never left behind when the converter then goes quiet.
struct ProgressFeed {
  HWND window = nullptr;
  LPARAM job = 0;  // names the job in each message
  int64_t duration = kUnknownTime;
  ProgressScan scan;
  ULONGLONG firstLineTick = 0;      // 0: no progress line yet
  std::atomic<uint32_t> latest{0};  // written by the reader, read by the timer
  uint32_t lastPosted = 0;          // the timer's own once it runs
  bool posted = false;
  HANDLE timer = nullptr;
  ULONGLONG lastPostTick = 0;  // posting without a timer, should none be made
};

// Reads one chunk; the window hears of what it shows when that changes.
void FeedProgress(ProgressFeed& feed, const char* data, size_t size);
// Stops the timer, waiting for a post under way: once the converter has
// ended, before the feed goes.
void EndProgress(ProgressFeed& feed);
