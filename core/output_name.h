// The output file name derived from the input path and the shift, and the
// test that the output path a conversion is given is not its input's.
#pragma once

#include <cstdint>
#include <string>

constexpr size_t kPathFieldChars = 259;  // a path field is read up to this

// What a path field's text counts as: its first kPathFieldChars units, one
// less where the cut would keep the first half of a surrogate pair alone.
std::wstring PathFieldText(const std::wstring& fieldText);

// Pure: no controls, no file system.
std::wstring MakeOutputName(const std::wstring& inputPath, int32_t shift);

// Code-unit comparison in which only the ASCII letters ignore case: an
// output path equal to the input path so is refused before a conversion.
bool SamePathText(const std::wstring& a, const std::wstring& b);
