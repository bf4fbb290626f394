// Paths resolved the way the program's own file calls and the converter
// both read them.
#pragma once

#include <string>

// `text` resolved against the current folder by GetFullPathNameW; empty when
// it cannot be.
std::wstring FullPathOf(const std::wstring& text);
// The form file calls need: past MAX_PATH only the "\\?\" form reaches the
// file without a long-path manifest.
std::wstring LongFormOf(const std::wstring& full);
