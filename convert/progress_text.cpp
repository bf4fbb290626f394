/*
 * Turns the converter's raw output into progress and progress into label text. Chunks are gathered
 * into lines, and a line that parses gives a position and a speed, from which a percentage and the
 * seconds left are worked out. A report travels as one 32-bit number, so packing and unpacking
 * must agree on its layout. The line being gathered lives in the caller's ProgressScan, so chunks
 * must arrive in order with the same one.
 */
#include "progress_text.h"

#include <algorithm>
#include <charconv>

#include "texts.h"

namespace {

// A progress line is about a hundred characters; anything much longer is
// some other line, and is not kept whole.
constexpr size_t kLongestProgressLine = 1024;
// One below the 24-bit maximum, because PackProgress adds 1 to the seconds before shifting them.
constexpr uint32_t kMostSecondsPacked = 0xFFFFFF - 1;

bool StartsWith(const std::string& text, size_t at, const char* prefix) {
  return text.compare(at, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

bool IsProgressLine(const std::string& line) {
  const size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return false;
  const bool lead = StartsWith(line, start, "frame=") || StartsWith(line, start, "size=") ||
                    StartsWith(line, start, "Lsize=");
  return lead && line.find("time=") != std::string::npos;
}

bool ParseProgressLine(const std::string& line, ProgressLine& out) {
  if (!IsProgressLine(line)) return false;
  int64_t position = 0;
  // A clock that does not parse leaves `out` untouched, so ScanProgress keeps the last good
  // reading.
  if (!ParseClock(line, line.find("time=") + 5, position)) return false;
  out.position = std::max<int64_t>(position, 0);
  out.speed = 0;
  const size_t speed = line.find("speed=");
  if (speed != std::string::npos) {
    const size_t number = line.find_first_not_of(' ', speed + 6);
    double value = 0;
    if (number != std::string::npos) {
      const std::from_chars_result r =
          std::from_chars(line.data() + number, line.data() + line.size(), value);
      // The number counts only with its "x" behind it; otherwise the speed stays 0, which
      // MakeProgressReport takes as no estimate.
      if (r.ec == std::errc() && r.ptr < line.data() + line.size() && *r.ptr == 'x' && value > 0)
        out.speed = value;
    }
  }
  return true;
}

bool ScanProgress(ProgressScan& scan, const char* data, size_t size) {
  bool found = false;
  for (size_t i = 0; i < size; ++i) {
    const char c = data[i];
    if (c == '\r' || c == '\n') {
      // With several progress lines in a chunk the last one wins. The empty line between "\r" and
      // "\n" fails to parse and does no harm.
      if (!scan.skipping && ParseProgressLine(scan.partial, scan.last)) found = true;
      scan.partial.clear();
      scan.skipping = false;
    } else if (!scan.skipping) {
      scan.partial += c;
      if (scan.partial.size() > kLongestProgressLine) {
        scan.partial.clear();
        // The rest is dropped up to the next line end, so the tail of a long line is never parsed
        // as a line of its own.
        scan.skipping = true;
      }
    }
  }
  return found;
}

int ProgressPercent(int64_t position, int64_t duration) {
  if (duration <= 0 || position < 0) return -1;
  if (position >= duration) return 100;
  // Rounds down, so 100 appears only once the position reaches the duration.
  return static_cast<int>(position * 100 / duration);
}

ProgressReport MakeProgressReport(int64_t duration, const ProgressLine& line, uint64_t steadyMs) {
  ProgressReport report;
  report.percent = ProgressPercent(line.position, duration);
  if (report.percent < 0 || steadyMs < kSteadyAfterMs || line.speed <= 0 ||
      line.position >= duration)
    return report;
  // 6000 hundredths left at speed 2 make 30 seconds; a fraction is then rounded up, and the least
  // shown is 1.
  const double seconds = static_cast<double>(duration - line.position) / 100.0 / line.speed;
  report.secondsLeft = seconds >= kMostSecondsPacked
                           ? int64_t{kMostSecondsPacked}
                           : std::max<int64_t>(1, static_cast<int64_t>(seconds + 0.999));
  return report;
}

uint32_t PackProgress(const ProgressReport& report) {
  const uint32_t percent = report.percent < 0 ? 0xFF : static_cast<uint32_t>(report.percent);
  const int64_t seconds = std::min<int64_t>(report.secondsLeft, kMostSecondsPacked);
  // The percentage takes the low byte and seconds + 1 the upper 24 bits, so -1 is stored as 0: 42%
  // with 30 seconds left gives 31 * 256 + 42 = 7978.
  return percent | (static_cast<uint32_t>(seconds + 1) << 8);
}

bool UnpackProgress(uint64_t packed, ProgressReport& report) {
  if (packed > 0xFFFFFFFFu || (packed & 0xFF) > 100) return false;
  report.percent = static_cast<int>(packed & 0xFF);
  report.secondsLeft = static_cast<int64_t>(packed >> 8) - 1;
  return true;
}

std::wstring TimeLeftText(int64_t seconds) {
  const int64_t s = std::max<int64_t>(seconds, 1);
  // Rounds up to a multiple of five: 41 gives 45, while 56 gives 60 and so goes on to read as 1
  // minute.
  const int64_t fives = (s + 4) / 5 * 5;
  if (fives < 60) return kTimeLeftStart + std::to_wstring(fives) + kSecondsEnd;
  int64_t minutes = (s + 30) / 60;
  // Above ten, minutes go to the nearest five: 12 becomes 10, 13 becomes 15.
  if (minutes > 10) minutes = (minutes + 2) / 5 * 5;
  return kTimeLeftStart + std::to_wstring(minutes) + kMinutesEnd;
}

std::wstring ProgressLabelText(const ProgressReport& report) {
  std::wstring text = kProgressLabelText;
  if (report.percent < 0) return text;
  text += L" " + std::to_wstring(report.percent) + L"%";
  if (report.secondsLeft >= 0) text += L" (" + TimeLeftText(report.secondsLeft) + L")";
  return text;
}
