// The converter's two command lines: the conversion of one request, from
// what the probe said of its input, and the short run that describes the
// input. With them the rules the line is made of: what an output name asks
// for, the picture's box and peak, the sound's rate. Pure rules, no
// platform headers.
#pragma once

#include <cstdint>
#include <string>

#include "probe_text.h"

// The job hands over the paths resolved to full paths, as the converter
// must read them, and what the probe learnt of the picture and the sound.
struct ConversionRequest {
  std::wstring inputPath;
  std::wstring outputPath;
  int32_t pitch;
  PictureFacts picture = {};
  SoundFacts sound = {};
};

// 2^(shift/12) as C's "%g" writes it in the classic locale.
std::wstring PitchRatioText(int32_t shift);
// Pure: the same request always gives the same text.
std::wstring BuildFFmpegCommandLine(const ConversionRequest& request);
// The converter on the input alone: FFmpeg describes the input (its
// "Duration:" line among it) and ends, since no output is named.
std::wstring BuildProbeCommandLine(const std::wstring& inputPath);

// What the converter can make of an output name: FFmpeg picks the container
// from the text after the last "." of the path Windows gives it (ASCII case
// ignored), and only some containers take the line's H.264 picture and MP3
// sound. An MP3 name asks for the sound alone.
enum class OutputKind {
  kVideo,       // a container that holds H.264 and MP3
  kSoundOnly,   // .mp3: the transposed sound alone
  kUnwritable,  // no extension, or a container that refuses H.264 or MP3
};
OutputKind OutputKindOf(const std::wstring& outputPath);

// The brightest light of an HDR picture, in cd/m2, that the tone map rolls
// the highlights off to: PQ's stated MaxCLL, else its mastering display's
// peak, else 1000; HLG's nominal 1000. A stated value below SDR white
// (203) says nothing usable; PQ ends at 10000.
double ContentPeak(const PictureFacts& picture);

// The output's picture fits into this box, turned to the picture's own
// orientation: 3840x2160 (4K), smaller for a rate at which 4K would need an
// H.264 level above 5.2 (its macroblock rate is 2,073,600 a second). The
// short side is even. A rate above 1000 is taken for a clock, not pictures.
struct PictureBox {
  int longSide = 3840;
  int shortSide = 2160;
};
PictureBox FitBox(double frameRate);

// The rate MP3 in MP4 takes (48000, 44100, 32000, 24000, 22050, 16000)
// nearest to `sampleRate`, the higher of two as near; 0 for an unknown rate.
int Mp3RateFor(int sampleRate);
