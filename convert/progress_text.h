// A conversion's progress as FFmpeg's "-stats" lines tell it: the
// position reached and the speed, read from output that comes in chunks;
// the percentage of the probe's duration, the time left, the packing into a
// window message and the label's text. Pure rules, no platform headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "probe_text.h"

// The time left is given only once FFmpeg has reported for this long: its
// speed is an average from its start, and the first seconds (opening the
// input, the encoders' set-up) make it wander.
constexpr uint64_t kSteadyAfterMs = 3000;

// "-stats" writes "frame=  25 fps=... time=00:00:01.00 ..." (or "size=..."
// for sound only), rewritten in place with carriage returns.
bool IsProgressLine(const std::string& line);

// What one "-stats" line says: the position reached ("time=", a negative
// one counted as 0) and FFmpeg's speed ("speed=2.5x", 0 when not given).
struct ProgressLine {
  int64_t position = kUnknownTime;
  double speed = 0;
};
// False when the line is no progress line or gives no position ("time=N/A").
bool ParseProgressLine(const std::string& line, ProgressLine& out);

// Cuts the converter's output into lines as it comes, in chunks that may
// end anywhere; FFmpeg ends its progress lines with a carriage return.
struct ProgressScan {
  std::string partial;    // the start of a line whose end has not come yet
  bool skipping = false;  // inside a line too long to be a progress line
  ProgressLine last;      // the latest progress line read
};
// Reads one chunk; true when it held at least one new progress line.
bool ScanProgress(ProgressScan& scan, const char* data, size_t size);

// Percentage of the input done, rounded down, at most 100 (so 100 only
// once the whole input has been read); -1 when the duration is unknown.
int ProgressPercent(int64_t position, int64_t duration);

// What the window shows: the percentage (-1: none) and the seconds left
// (-1: no steady estimate yet).
struct ProgressReport {
  int percent = -1;
  int64_t secondsLeft = -1;
};
// `steadyMs` is how long FFmpeg has been reporting progress.
ProgressReport MakeProgressReport(int64_t duration, const ProgressLine& line, uint64_t steadyMs);

// The report in the 32 bits of a window message's wParam and back: the
// percentage in the low 8 bits, the seconds left plus one in the high 24
// (an estimate beyond 194 days is held at that). Unpacking fails for a
// percentage above 100.
uint32_t PackProgress(const ProgressReport& report);
bool UnpackProgress(uint64_t packed, ProgressReport& report);

// "circa 40 s" under a minute (rounded up to 5 s steps), "circa 3 min" up
// to ten minutes (rounded to the nearest minute), "circa 25 min" beyond
// (rounded to the nearest 5 minutes).
std::wstring TimeLeftText(int64_t seconds);

// "Codifica in corso...", "Codifica in corso... 42%" or
// "Codifica in corso... 42% (circa 3 min)".
std::wstring ProgressLabelText(const ProgressReport& report);
