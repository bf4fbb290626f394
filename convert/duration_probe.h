// The input's duration, learnt from a short run of the converter before the
// conversion.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "picture_rules.h"
#include "sound_rules.h"

// A probe that has not ended by then is ended: the conversion never waits
// longer for it.
constexpr DWORD kProbeLimitMs = 10000;

// The duration of the input as the converter reads it, or kUnknownTime;
// `picture` and `sound` get what its description says of the picture and
// the sound (the defaults when the probe fails).
int64_t ProbeDuration(const std::wstring& converter, const std::wstring& inputPath,
                      const std::wstring& currentDir, PictureFacts& picture, SoundFacts& sound);
