// Pure rules of the sound: what the converter's description of the input
// says of the audio track a conversion takes, and the rate the output's
// MP3 then has.
#pragma once

#include <string>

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

// The rate MP3 in MP4 takes (48000, 44100, 32000, 24000, 22050, 16000)
// nearest to `sampleRate`, the higher of two as near; 0 for an unknown rate.
int Mp3RateFor(int sampleRate);
