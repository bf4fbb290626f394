/*
 * Tests that follow FFmpeg's progress output from raw bytes to the Italian label shown to the
 * user. Chunks are gathered into lines, a line yields a position and a speed, these and the
 * duration make a report of percent and seconds left, and the report is packed into one integer,
 * unpacked and worded. Positions and durations are in hundredths of a second, while time left is
 * in whole seconds. Unknown values travel as kUnknownTime for times and as -1 in reports.
 */
#include "progress_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A line counts when it starts like a progress line and has a readable time, so a log message that
// merely contains time= is refused. A time slightly below zero becomes position 0. Speed is
// optional: when it is missing or unreadable the line is still accepted with speed 0, and
// exponents are understood, 1.02e+03x being 1020.
TEST(ParseProgressLine, Table) {
  const struct {
    const char* line;
    bool ok;
    int64_t position;
    double speed;
  } cases[] = {
      {"frame=  250 fps= 50 q=28.0 size=    1024kB time=00:00:10.00 bitrate= 838.9kbits/s "
       "speed=2.01x",
       true, 1000, 2.01},
      {"size=     123kB time=00:00:05.00 bitrate= 201.6kbits/s speed=  10x", true, 500, 10},
      {"frame= 9000 fps=300 q=28.0 size=   99999kB time=00:05:00.00 bitrate=1k speed=1.02e+03x",
       true, 30000, 1020},
      {"frame=    0 fps=0.0 q=0.0 size=       0kB time=N/A bitrate=N/A speed=N/A", false, 0, 0},
      {"frame=    1 fps=0.0 q=0.0 size=       0kB time=-00:00:00.04 bitrate=N/A speed=N/A", true, 0,
       0},
      {"frame=   12 fps=0.0 q=-1.0 Lsize=  41kB time=00:00:00.48 bitrate=N/A", true, 48, 0},
      {"[libx264 @ 0x1] time=00:00:01.00 is not a progress line", false, 0, 0},
      {"frame=oops: no time here", false, 0, 0},
      {"frame=  1 time=00:00:01.00 speed=fastx", true, 100, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ProgressLine line;
    ASSERT_EQ(ParseProgressLine(c.line, line), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(line.position, c.position);
    EXPECT_DOUBLE_EQ(line.speed, c.speed);
  }
}

TEST(ScanProgress, LinesSplitAcrossChunksAndCarriageReturns) {
  const std::string output =
      "frame=   25 fps=0.0 q=-1.0 size=  1kB time=00:00:01.00 bitrate=1k speed=0.5x\r"
      "frame=   50 fps= 49 q=-1.0 size=  2kB time=00:00:02.00 bitrate=1k speed=1x\r"
      "[mp4 @ 0x1] a warning with time=00:00:09.00 inside\n"
      "frame=   75 fps= 49 q=-1.0 size=  3kB time=00:00:03.00 bitrate=1k speed=1.5x\r";
  // Every way of cutting the text into two chunks gives the same last line.
  for (size_t cut = 0; cut <= output.size(); ++cut) {
    SCOPED_TRACE(cut);
    // A fresh scan for each cut, because the scan carries the unfinished line from one call to the
    // next.
    ProgressScan scan;
    ScanProgress(scan, output.data(), cut);
    ScanProgress(scan, output.data() + cut, output.size() - cut);
    EXPECT_EQ(scan.last.position, 300);
    EXPECT_DOUBLE_EQ(scan.last.speed, 1.5);
  }
  // Byte by byte: a half-written line is never read.
  ProgressScan scan;
  std::vector<int64_t> seen;
  // The return value says whether this chunk completed a progress line. The newline ending the
  // warning must give false, so its 900 never appears among the positions seen.
  for (char c : output)
    if (ScanProgress(scan, &c, 1)) seen.push_back(scan.last.position);
  EXPECT_EQ(seen, (std::vector<int64_t>{100, 200, 300}));
}

TEST(ScanProgress, LongLinesAreSkippedWhole) {
  ProgressScan scan;
  // A line longer than any progress line, whose end looks like one.
  const std::string longLine = "frame=" + std::string(5000, ' ') + "time=00:00:07.00\n";
  // The overlong line is dropped even though its newline arrived, and the buffer stays bounded.
  // That newline also ends the skipping, so the line after it is read normally.
  EXPECT_FALSE(ScanProgress(scan, longLine.data(), longLine.size()));
  EXPECT_EQ(scan.last.position, kUnknownTime);
  EXPECT_LE(scan.partial.size(), 1024u);
  const std::string next = "frame=  1 time=00:00:02.00 speed=1x\r";
  EXPECT_TRUE(ScanProgress(scan, next.data(), next.size()));
  EXPECT_EQ(scan.last.position, 200);
  // An unfinished line is held, then read when its end comes.
  const std::string open = "frame=  2 time=00:00:03.00";
  EXPECT_FALSE(ScanProgress(scan, open.data(), open.size()));
  EXPECT_EQ(scan.last.position, 200);
  EXPECT_TRUE(ScanProgress(scan, "\r", 1));
  EXPECT_EQ(scan.last.position, 300);
}

// 999 of 1000 is still 99, so 100 appears only when the end is reached. The last row's position
// times 100 exceeds 32 bits, so the arithmetic must be 64-bit.
TEST(ProgressPercent, RoundedDownNeverAbove100) {
  const struct {
    int64_t position, duration;
    int percent;
  } cases[] = {
      {0, 1000, 0},
      {1, 1000, 0},
      {420, 1000, 42},
      {999, 1000, 99},
      {1000, 1000, 100},
      {1003, 1000, 100},
      {500, kUnknownTime, -1},
      {500, 0, -1},
      {kUnknownTime, 1000, -1},
      {359999, 360000, 99},
      {int64_t{100} * 3600 * 100 * 50, int64_t{100} * 3600 * 100 * 100, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.position) + "/" + std::to_string(c.duration));
    EXPECT_EQ(ProgressPercent(c.position, c.duration), c.percent);
  }
}

// Steady case: (60000 - 25200) / 2.0 = 17400 hundredths, or 174 seconds. The estimate needs at
// least 3000 ms of steady progress, a speed above zero, a known duration and a position short of
// the end; otherwise it is -1.
TEST(MakeProgressReport, TimeLeftOnlyOnceSteady) {
  const struct {
    const char* label;
    int64_t duration;
    ProgressLine line;
    uint64_t steadyMs;
    int percent;
    int64_t secondsLeft;
  } cases[] = {
      {"steady", 60000, {25200, 2.0}, 3000, 42, 174},
      {"not steady yet", 60000, {25200, 2.0}, 2999, 42, -1},
      {"no speed", 60000, {25200, 0}, 10000, 42, -1},
      {"unknown duration", kUnknownTime, {25200, 2.0}, 10000, -1, -1},
      {"done", 60000, {60000, 2.0}, 10000, 100, -1},
      {"past the end", 60000, {60100, 2.0}, 10000, 100, -1},
      {"rounded up to a whole second", 1000, {999, 1.0}, 5000, 99, 1},
      {"slow", 360000, {1000, 0.01}, 5000, 0, 359000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ProgressReport r = MakeProgressReport(c.duration, c.line, c.steadyMs);
    EXPECT_EQ(r.percent, c.percent);
    EXPECT_EQ(r.secondsLeft, c.secondsLeft);
  }
}

TEST(PackProgress, RoundTripAndRefusals) {
  const ProgressReport reports[] = {{0, -1}, {42, 174}, {100, -1}, {99, 0}, {7, 16777213}};
  for (const ProgressReport& r : reports) {
    ProgressReport back;
    ASSERT_TRUE(UnpackProgress(PackProgress(r), back));
    EXPECT_EQ(back.percent, r.percent);
    EXPECT_EQ(back.secondsLeft, r.secondsLeft);
  }
  ProgressReport huge;
  // A time too large to pack is capped at 2^24 - 2 rather than wrapped, and must not come back as
  // the unknown -1.
  ASSERT_TRUE(UnpackProgress(PackProgress({1, int64_t{1} << 40}), huge));
  EXPECT_EQ(huge.secondsLeft, 16777214);
  ProgressReport unused;
  EXPECT_FALSE(UnpackProgress(101, unused));
  EXPECT_FALSE(UnpackProgress(0xFF, unused));
  EXPECT_FALSE(UnpackProgress(uint64_t{1} << 32, unused));
}

TEST(TimeLeftText, RoundingSteps) {
  const struct {
    int64_t seconds;
    const wchar_t* text;
  } cases[] = {
      {0, L"circa 5 s"},        {1, L"circa 5 s"},      {5, L"circa 5 s"},
      {6, L"circa 10 s"},       {38, L"circa 40 s"},    {55, L"circa 55 s"},
      {56, L"circa 1 min"},     {89, L"circa 1 min"},   {90, L"circa 2 min"},
      {174, L"circa 3 min"},    {629, L"circa 10 min"}, {630, L"circa 10 min"},
      {749, L"circa 10 min"},   {750, L"circa 15 min"}, {1500, L"circa 25 min"},
      {7200, L"circa 120 min"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(TimeLeftText(c.seconds), c.text);
  }
}

// Without a percentage the time left is not shown, even when it is known.
TEST(ProgressLabelText, Table) {
  EXPECT_EQ(ProgressLabelText({-1, -1}), L"Codifica in corso...");
  EXPECT_EQ(ProgressLabelText({-1, 100}), L"Codifica in corso...");
  EXPECT_EQ(ProgressLabelText({42, -1}), L"Codifica in corso... 42%");
  EXPECT_EQ(ProgressLabelText({0, -1}), L"Codifica in corso... 0%");
  EXPECT_EQ(ProgressLabelText({42, 174}), L"Codifica in corso... 42% (circa 3 min)");
  EXPECT_EQ(ProgressLabelText({97, 38}), L"Codifica in corso... 97% (circa 40 s)");
}

}  // namespace
