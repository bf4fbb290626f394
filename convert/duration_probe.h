// The input's duration, learnt from a short run of the converter before the
// conversion.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// A probe that has not ended by then is ended: the conversion never waits
// longer for it.
constexpr DWORD kProbeLimitMs = 3000;

// The duration of the input as the converter reads it, or kUnknownTime.
int64_t ProbeDuration(const std::wstring& converter, const std::wstring& inputPath,
                      const std::wstring& currentDir);
