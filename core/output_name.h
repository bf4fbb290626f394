// The output file name derived from the input path and the shift.
#pragma once

#include <cstdint>
#include <string>

constexpr size_t kPathFieldChars = 259;  // a path field is read up to this

// Pure: no controls, no file system.
std::wstring MakeOutputName(const std::wstring& inputPath, int32_t shift);
