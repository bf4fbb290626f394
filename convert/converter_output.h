// What the converter wrote, kept while it runs and shown in the report of a
// failed conversion: the end of its output, and the last lines of that.
// Pure rules, no platform headers.
#pragma once

#include <cstddef>
#include <string>

// The most of the converter's output that is kept while it runs: its end,
// where FFmpeg says why it stopped.
constexpr size_t kKeptOutputBytes = size_t{16} * 1024;
constexpr size_t kShownLines = 10;
constexpr size_t kShownChars = 1000;

// Appends a chunk of output, keeping only its last kKeptOutputBytes, from
// the start of a line: where that cuts a line, its rest goes too (unless no
// line ends in what is kept).
void KeepOutputTail(std::string& tail, const char* data, size_t size);

// The last lines of the output, decoded from UTF-8, without NUL bytes,
// FFmpeg's progress lines and blank lines: at most kShownLines lines and about
// kShownChars characters, joined by line breaks. Empty when nothing is left.
std::wstring ConverterReportLines(const std::string& output);
