#include "picture_rules.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace {

constexpr long kLevel52MacroblocksPerSecond = 2073600;
// Above this a stated rate is a clock's tick ("90k tbr"), not pictures.
constexpr double kHighestPictureRate = 1000;
constexpr double kSdrWhite = 203;
constexpr double kNominalPeak = 1000;
constexpr double kPqCeiling = 10000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The items of a stream line after "Video: ", split at the commas that are
// not inside brackets: "hevc (Main 10) (hvc1 / 0x31637668)",
// "yuv420p10le(tv, bt2020nc/bt2020/smpte2084, progressive)",
// "3840x2160 [SAR 1:1 DAR 16:9]", "59.94 fps", "59.94 tbr", ...
std::vector<std::string> TopLevelItems(const std::string& text) {
  std::vector<std::string> items(1);
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(' || c == '[') ++depth;
    if ((c == ')' || c == ']') && depth > 0) --depth;
    if (c == ',' && depth == 0) {
      items.emplace_back();
      if (i + 1 < text.size() && text[i + 1] == ' ') ++i;
      continue;
    }
    items.back() += c;
  }
  return items;
}

// The pixel format's details, "(tv, bt2020nc/bt2020/arib-std-b67, ...)",
// name the matrix, the primaries and the transfer. FFmpeg writes a single
// name when all three are the same, which no HDR transfer shares with a
// matrix.
void ReadColours(const std::string& pixelFormat, PictureFacts& facts) {
  const size_t open = pixelFormat.find('(');
  if (open == std::string::npos) return;
  const size_t close = pixelFormat.rfind(')');
  const std::string inside = pixelFormat.substr(
      open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  for (const std::string& item : TopLevelItems(inside)) {
    // The range ("tv", "pc") and the field order ("progressive", "top
    // first") are the other items.
    if (item == "tv" || item == "pc" || item == "progressive" ||
        item.find(' ') != std::string::npos)
      continue;
    const size_t first = item.find('/');
    const size_t last = item.rfind('/');
    if (first == std::string::npos) {
      facts.matrixStated = facts.primariesStated = true;
      return;
    }
    if (first == last) return;
    const std::string transfer = item.substr(last + 1);
    if (transfer == "smpte2084") facts.transfer = ColourTransfer::kPq;
    if (transfer == "arib-std-b67") facts.transfer = ColourTransfer::kHlg;
    facts.matrixStated = item.compare(0, first, "unknown") != 0;
    facts.primariesStated = item.compare(first + 1, last - first - 1, "unknown") != 0;
    return;
  }
}

// "29.97 fps", "25 tbr", "1k tbr" (FFmpeg writes thousands so); 0 when the
// item is not that rate.
double RateOf(const std::string& item, const char* unit) {
  const std::string suffix = std::string(" ") + unit;
  if (item.size() <= suffix.size() ||
      item.compare(item.size() - suffix.size(), suffix.size(), suffix) != 0 || !IsDigit(item[0]))
    return 0;
  double value = 0;
  const char* end = item.data() + item.size() - suffix.size();
  const std::from_chars_result r = std::from_chars(item.data(), end, value);
  if (r.ec != std::errc()) return 0;
  if (r.ptr == end) return value;
  if (r.ptr + 1 == end && *r.ptr == 'k') return value * 1000;
  return 0;
}

// The number after `key` in a line ("MaxCLL=1000,", "max_luminance=
// 1000.000000"); 0 when the line has none.
double NumberAfter(const std::string& line, const char* key) {
  const size_t at = line.find(key);
  if (at == std::string::npos) return 0;
  const char* begin = line.data() + at + std::string(key).size();
  double value = 0;
  const std::from_chars_result r = std::from_chars(begin, line.data() + line.size(), value);
  return r.ec == std::errc() && value > 0 ? value : 0;
}

// FFmpeg writes a stream's side data below its line, deeper in: "      Side
// data:", then one item a line ("        Content Light Level Metadata,
// MaxCLL=1000, MaxFALL=400"). The stream's description ends where a line
// is no deeper than the stream's own.
void ReadSideData(const std::string& description, size_t pos, PictureFacts& facts,
                  size_t streamIndent) {
  while (pos < description.size()) {
    // A line cut off by the probe's limit may have lost digits.
    const size_t end = description.find_first_of("\r\n", pos);
    if (end == std::string::npos) return;
    const std::string line = description.substr(pos, end - pos);
    pos = end + 1;
    const size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos) continue;
    if (indent <= streamIndent) return;
    if (line.compare(indent, 29, "Content Light Level Metadata,") == 0)
      facts.maxCll = NumberAfter(line, "MaxCLL=");
    if (line.compare(indent, 26, "Mastering Display Metadata") == 0 &&
        line.find("has_luminance:1") != std::string::npos)
      facts.masteringPeak = NumberAfter(line, "max_luminance=");
  }
}

}  // namespace

std::string FirstStreamLine(const std::string& description, const char* kind, size_t& next) {
  const std::string marker = std::string(": ") + kind + ": ";
  size_t pos = description.find("Input #0");
  while (pos < description.size()) {
    size_t end = description.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = description.size();
    std::string line = description.substr(pos, end - pos);
    pos = end + 1;
    // Another input's description starts: the first one had none.
    if (line.rfind("Input #", 0) == 0 && line.rfind("Input #0", 0) != 0) break;
    const size_t stream = line.find("Stream #0:");
    const size_t at = line.find(marker);
    if (stream == std::string::npos || at == std::string::npos || at < stream) continue;
    if (line.find("(attached pic)") != std::string::npos) continue;
    next = pos;
    return line;
  }
  return {};
}

PictureFacts ParsePictureFacts(const std::string& description) {
  PictureFacts facts;
  size_t next = 0;
  const std::string line = FirstStreamLine(description, "Video", next);
  if (line.empty()) return facts;
  const std::vector<std::string> items = TopLevelItems(line.substr(line.find(": Video: ") + 9));
  if (items.size() > 1) ReadColours(items[1], facts);
  double average = 0;
  double base = 0;
  for (const std::string& item : items) {
    if (average == 0) average = RateOf(item, "fps");
    if (base == 0) base = RateOf(item, "tbr");
  }
  // The rate FFmpeg gives the encoder: the base rate, unless that is
  // implausibly high beside a plausible average.
  facts.frameRate = base > 0 && !(base > 210 && average > 0 && average < 70) ? base : average;
  ReadSideData(description, next, facts, line.find_first_not_of(' '));
  return facts;
}

double ContentPeak(const PictureFacts& picture) {
  if (picture.transfer != ColourTransfer::kPq) return kNominalPeak;
  for (double stated : {picture.maxCll, picture.masteringPeak})
    if (stated >= kSdrWhite) return std::min(stated, kPqCeiling);
  return kNominalPeak;
}

PictureBox FitBox(double frameRate) {
  // 16 by 16 macroblocks; a side that is not a multiple of 16 takes a
  // whole block more.
  PictureBox box;
  for (int blocks = 3840 / 16; blocks > 1; --blocks) {
    box.longSide = blocks * 16;
    box.shortSide = box.longSide * 9 / 16 / 2 * 2;
    const long perFrame = static_cast<long>(blocks) * ((box.shortSide + 15) / 16);
    if (frameRate <= 0 || frameRate > kHighestPictureRate ||
        perFrame * frameRate <= kLevel52MacroblocksPerSecond)
      break;
  }
  return box;
}
