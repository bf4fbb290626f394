// The converter's command lines: the conversion of one request, and the
// short run that describes its input.
#pragma once

#include <cstdint>
#include <string>

#include "picture_rules.h"
#include "sound_rules.h"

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
