// What FFmpeg's description of the input says, as the short run without an
// output writes it: the first input's duration, its picture and its sound.
// Pure rules, no platform headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Media times are in hundredths of a second, as FFmpeg prints them.
constexpr int64_t kUnknownTime = -1;

// "HH:MM:SS.cc" (hours of any length, an optional leading '-') at the start
// of `text`; false when it is not such a clock (for instance "N/A"). The
// description's duration and the progress lines' position are written so.
bool ParseClock(const std::string& text, size_t at, int64_t& centiseconds);

// The input's duration from FFmpeg's description of its input
// ("  Duration: 00:01:40.00, start: 0.000000, bitrate: ..."): the first
// input's, or kUnknownTime when there is none or it says "N/A".
int64_t ParseDuration(const std::string& description);

// How the picture's light is coded. Only the two HDR transfers matter: a
// screen that is not HDR shows them grey and dark unless they are mapped.
enum class ColourTransfer { kStandard, kPq, kHlg };

struct PictureFacts {
  ColourTransfer transfer = ColourTransfer::kStandard;
  // Whether the stream states its colour matrix and primaries ("unknown"
  // in FFmpeg's description when not).
  bool matrixStated = false;
  bool primariesStated = false;
  // Pictures a second as the encoder will be told: the stream's base rate
  // ("tbr"), or its average ("fps") where FFmpeg prefers that; 0 when
  // neither is stated.
  double frameRate = 0;
  // What the stream's side data says of its light, in cd/m2: the
  // brightest pixel (Content Light Level's MaxCLL) and the mastering
  // display's peak; 0 when not said.
  double maxCll = 0;
  double masteringPeak = 0;
};

// The line of the first stream of `kind` ("Video", "Audio") of the first
// input, cover pictures ("(attached pic)") passed over; `next` is where the
// description goes on after it. Empty when there is none.
std::string FirstStreamLine(const std::string& description, const char* kind, size_t& next);

// Of the first video stream of the first input that is not a cover
// picture ("(attached pic)"). Nothing known (no such stream, no colour
// information, an empty text) gives the defaults.
PictureFacts ParsePictureFacts(const std::string& description);

struct SoundFacts {
  // 1 for mono, 2 for stereo, more for surround; 0 when not known.
  int channels = 0;
  // Samples a second; 0 when not known.
  int sampleRate = 0;
};

// Of the first audio stream of the first input; what the description does
// not say readably (no such stream, a layout of no known name, an empty
// text) stays 0.
SoundFacts ParseSoundFacts(const std::string& description);
