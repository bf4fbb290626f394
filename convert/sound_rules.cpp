/*
 * Reads the sample rate and channel count out of FFmpeg's text description of an input, and picks
 * an MP3 rate for a given sample rate. ParseSoundFacts takes the first audio stream's line, cuts
 * it at each ", " and offers the items to RateOf and LayoutChannels, which return 0 for what they
 * do not recognise. That same 0 marks a fact as still unknown, so the first match is kept.
 */
#include "sound_rules.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "picture_rules.h"

namespace {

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
  // Names must match whole and come first: read as a number, "7.1" would stop at 7 and be refused
  // for lacking the suffix.
  for (const auto& layout : kLayouts)
    if (item == layout.name) return layout.channels;
  int channels = 0;
  const char* end = item.data() + item.size();
  const std::from_chars_result r = std::from_chars(item.data(), end, channels);
  if (r.ec != std::errc() || channels <= 0) return 0;
  static const char kSuffix[] = " channels";
  const size_t rest = static_cast<size_t>(end - r.ptr);
  // The length test comes first so that memcmp stays inside the item; the -1 leaves out the
  // literal's closing zero.
  if (rest < sizeof kSuffix - 1 || std::memcmp(r.ptr, kSuffix, sizeof kSuffix - 1) != 0) return 0;
  // After the suffix the item must end or go on with a space, as in "2 channels (FL+LFE)".
  if (rest > sizeof kSuffix - 1 && r.ptr[sizeof kSuffix - 1] != ' ') return 0;
  return channels;
}

// "48000 Hz"; 0 for any other item.
int RateOf(const std::string& item) {
  int rate = 0;
  const char* end = item.data() + item.size();
  const std::from_chars_result r = std::from_chars(item.data(), end, rate);
  if (r.ec != std::errc() || rate <= 0 || std::string(r.ptr, end) != " Hz") return 0;
  return rate;
}

}  // namespace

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
    if (facts.sampleRate == 0) facts.sampleRate = RateOf(item);
    if (facts.channels == 0) facts.channels = LayoutChannels(item);
    // After the last item `comma` is the line's size, so this steps past the end and stops the
    // loop.
    from = comma + 2;
  }
  return facts;
}

int Mp3RateFor(int sampleRate) {
  if (sampleRate <= 0) return 0;
  int best = 0;
  for (int rate : {48000, 44100, 32000, 24000, 22050, 16000}) {
    const long distance = std::labs(static_cast<long>(rate) - sampleRate);
    // The strict comparison keeps the earlier, higher rate on a tie: 46050 is 1950 from both 48000
    // and 44100 and gives 48000. Rates beyond the list go to its ends, 96000 to 48000 and 8000 to
    // 16000.
    if (best == 0 || distance < std::labs(static_cast<long>(best) - sampleRate)) best = rate;
  }
  return best;
}
