#include "probe_text.h"

#include <charconv>
#include <cstring>
#include <vector>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Up to `most` digits at `at`; the count read, 0 when none.
size_t ReadNumber(const std::string& text, size_t at, size_t most, int64_t& value) {
  size_t n = 0;
  value = 0;
  while (at + n < text.size() && n < most && IsDigit(text[at + n]))
    value = value * 10 + (text[at + n++] - '0');
  return n;
}

bool ReadTwoDigits(const std::string& text, size_t at, int64_t& value) {
  return ReadNumber(text, at, 2, value) == 2;
}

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

// FFmpeg's names for the layouts it knows, with their channels.
const struct {
  const char* name;
  int channels;
} kLayouts[] = {
    {"mono", 1},       {"stereo", 2},     {"downmix", 2},
    {"2.1", 3},        {"3.0", 3},        {"3.0(back)", 3},
    {"4.0", 4},        {"quad", 4},       {"quad(side)", 4},
    {"3.1", 4},        {"5.0", 5},        {"5.0(side)", 5},
    {"4.1", 5},        {"5.1", 6},        {"5.1(side)", 6},
    {"6.0", 6},        {"6.0(front)", 6}, {"3.1.2", 6},
    {"hexagonal", 6},  {"6.1", 7},        {"6.1(back)", 7},
    {"6.1(front)", 7}, {"7.0", 7},        {"7.0(front)", 7},
    {"7.1", 8},        {"7.1(wide)", 8},  {"7.1(wide-side)", 8},
    {"5.1.2", 8},      {"octagonal", 8},  {"cube", 8},
    {"5.1.4", 10},     {"7.1.2", 10},     {"7.1.4", 12},
    {"7.2.3", 12},     {"9.1.4", 14},     {"hexadecagonal", 16},
    {"22.2", 24},
};

// One item of a stream line: a layout's name, or "6 channels" and
// "2 channels (FL+LFE)" for a layout without one; 0 for any other item
// ("48000 Hz", "fltp", "128 kb/s").
int LayoutChannels(const std::string& item) {
  for (const auto& layout : kLayouts)
    if (item == layout.name) return layout.channels;
  int channels = 0;
  const char* end = item.data() + item.size();
  const std::from_chars_result r = std::from_chars(item.data(), end, channels);
  if (r.ec != std::errc() || channels <= 0) return 0;
  static const char kSuffix[] = " channels";
  const size_t rest = static_cast<size_t>(end - r.ptr);
  if (rest < sizeof kSuffix - 1 || std::memcmp(r.ptr, kSuffix, sizeof kSuffix - 1) != 0) return 0;
  if (rest > sizeof kSuffix - 1 && r.ptr[sizeof kSuffix - 1] != ' ') return 0;
  return channels;
}

// "48000 Hz"; 0 for any other item.
int SampleRateOf(const std::string& item) {
  int rate = 0;
  const char* end = item.data() + item.size();
  const std::from_chars_result r = std::from_chars(item.data(), end, rate);
  if (r.ec != std::errc() || rate <= 0 || std::string(r.ptr, end) != " Hz") return 0;
  return rate;
}

}  // namespace

bool ParseClock(const std::string& text, size_t at, int64_t& centiseconds) {
  const bool negative = at < text.size() && text[at] == '-';
  if (negative) ++at;
  int64_t hours = 0;
  int64_t minutes = 0;
  int64_t seconds = 0;
  int64_t fraction = 0;
  const size_t hourDigits = ReadNumber(text, at, 9, hours);
  if (hourDigits == 0) return false;
  at += hourDigits;
  if (at >= text.size() || text[at] != ':' || !ReadTwoDigits(text, at + 1, minutes)) return false;
  at += 3;
  if (at >= text.size() || text[at] != ':' || !ReadTwoDigits(text, at + 1, seconds)) return false;
  at += 3;
  if (minutes > 59 || seconds > 59) return false;
  // Hundredths: FFmpeg writes two digits; more are cut, one is tenths.
  if (at < text.size() && text[at] == '.') {
    const size_t digits = ReadNumber(text, at + 1, 2, fraction);
    if (digits == 0) return false;
    if (digits == 1) fraction *= 10;
  }
  const int64_t total = ((hours * 60 + minutes) * 60 + seconds) * 100 + fraction;
  centiseconds = negative ? -total : total;
  return true;
}

int64_t ParseDuration(const std::string& description) {
  // FFmpeg writes a "Duration:" line for every input, after its metadata;
  // only the first input's is read.
  size_t pos = description.find("Input #0");
  while (pos < description.size()) {
    size_t end = description.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = description.size();
    const size_t start = description.find_first_not_of(' ', pos);
    if (start < end && description.compare(start, 10, "Duration: ") == 0) {
      int64_t duration = 0;
      if (!ParseClock(description, start + 10, duration) || duration <= 0) return kUnknownTime;
      return duration;
    }
    pos = end + 1;
  }
  return kUnknownTime;
}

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

SoundFacts ParseSoundFacts(const std::string& description) {
  SoundFacts facts;
  size_t next = 0;
  const std::string line = FirstStreamLine(description, "Audio", next);
  if (line.empty()) return facts;
  // "aac (LC) (mp4a / 0x6134706D), 48000 Hz, 5.1, fltp, 384 kb/s"
  size_t from = line.find(": Audio: ") + 9;
  while (from <= line.size()) {
    size_t comma = line.find(", ", from);
    if (comma == std::string::npos) comma = line.size();
    const std::string item = line.substr(from, comma - from);
    if (facts.sampleRate == 0) facts.sampleRate = SampleRateOf(item);
    if (facts.channels == 0) facts.channels = LayoutChannels(item);
    from = comma + 2;
  }
  return facts;
}
