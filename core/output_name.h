// The output file name derived from the input path and the shift.
#pragma once

#include <cstdint>
#include <string>

constexpr size_t kPathFieldChars = 259;  // a path field is read up to this

// Pure: no controls, no file system.
std::wstring MakeOutputName(const std::wstring& inputPath, int32_t shift);

// The input-path field's text, empty when no file has been chosen.
std::wstring GetInputPath();
// Derives the name from the input path and `pitch` and writes the output field.
void UpdateOutput();
