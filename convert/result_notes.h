// Pure rules of what a result box says besides its message: that the input
// is damaged, when FFmpeg could not read it, and that it ends early, when
// a conversion that succeeded came out clearly shorter than the input says
// it is (a file cut short whose index still gives its whole length).
#pragma once

#include <cstdint>
#include <string>

// FFmpeg's words for an input it cannot read as media: an MP4 without its
// index ("moov atom not found"), or any unreadable data.
bool SaysInputDamaged(const std::wstring& converterLines);
// The line that goes above FFmpeg's lines, with the blank line after it;
// empty when they say nothing of a damaged input.
std::wstring DamagedInputNote(const std::wstring& converterLines);

// Whether the converted length (the last progress line's position) is
// under 95 % of the input's duration and more than a second short of it;
// both in hundredths of a second, kUnknownTime when not known.
bool EndsEarly(int64_t converted, int64_t duration);
// "m:ss" (or "h:mm:ss"), whole seconds, cut down.
std::wstring ClockText(int64_t centiseconds);
// The line that goes after the success message, with the blank line
// before it; empty unless the input ends early.
std::wstring EndsEarlyNote(int64_t converted, int64_t duration);
