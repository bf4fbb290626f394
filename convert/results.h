// What a job's result says: the result code the worker posts (the
// converter's exit code, or the program's own 1 and 2), the kind of result
// it is, and the text of its result box with the notes that box adds. Pure
// rules, no platform headers.
#pragma once

#include <cstdint>
#include <string>

// The program's own result codes; any other code is the converter's exit
// code, passed on unchanged (0 and 1 are FFmpeg's too).
constexpr uint32_t kResultSuccess = 0;
constexpr uint32_t kResultConverterError = 1;  // ran, but its exit code cannot be read
constexpr uint32_t kResultNotStarted = 2;      // the converter cannot be started

// What a result code says about the converter's run.
enum class ResultKind {
  kSuccess,         // 0
  kConverterError,  // 1, or a negative error value of current FFmpeg releases
  kNotStarted,      // 2
  kCrashed,         // a Windows status code of a fault
  kMissingDlls,     // the converter's DLLs are not beside it
  kOtherCode,
};
ResultKind ClassifyResult(uint32_t code);

// The result box's message for a code, the code written into it where the
// message names one.
std::wstring ResultText(uint32_t code);
// The report for a converter exit code that has no message of its own.
std::wstring FailureCodeText(uint32_t code);
// The code as the reports write it: decimal, or 0x and eight hex digits.
std::wstring ResultCodeText(uint32_t code);

// What a result box says besides its message: that the input is damaged,
// when FFmpeg could not read it, and that it ends early, when a conversion
// that succeeded came out clearly shorter than the input says it is (a file
// cut short whose index still gives its whole length).

// FFmpeg's words for an input it cannot read as media: an MP4 without its
// index ("moov atom not found"), or any unreadable data.
bool SaysInputDamaged(const std::wstring& converterLines);
// The line that goes above FFmpeg's lines, with the blank line after it;
// empty when they say nothing of a damaged input.
std::wstring DamagedInputNote(const std::wstring& converterLines);

// Whether the converted length (the last progress line's position) is
// under 95 % of the input's duration and more than a second short of it;
// both in hundredths of a second, kUnknownTime (probe_text.h) when not
// known.
bool EndsEarly(int64_t converted, int64_t duration);
// "m:ss" (or "h:mm:ss"), whole seconds, cut down.
std::wstring ClockText(int64_t centiseconds);
// The line that goes after the success message, with the blank line
// before it; empty unless the input ends early.
std::wstring EndsEarlyNote(int64_t converted, int64_t duration);
