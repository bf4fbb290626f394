/*
 * Picks the notes a result box gets from plain values: fixed phrases searched for in FFmpeg's
 * lines, and two times compared. Each note builder runs its own test and returns empty text when
 * it fails, so a caller can join the result without asking first.
 */
#include "result_notes.h"

#include "texts.h"

namespace {

constexpr int64_t kShortByMoreThan = 100;  // a second
constexpr int64_t kWholePercent = 95;

std::wstring TwoDigits(int64_t value) { return (value < 10 ? L"0" : L"") + std::to_wstring(value); }

}  // namespace

bool SaysInputDamaged(const std::wstring& converterLines) {
  return converterLines.find(L"moov atom not found") != std::wstring::npos ||
         converterLines.find(L"Invalid data found when processing input") != std::wstring::npos;
}

std::wstring DamagedInputNote(const std::wstring& converterLines) {
  return SaysInputDamaged(converterLines) ? std::wstring(kDamagedInputText) + L"\n\n" : L"";
}

bool EndsEarly(int64_t converted, int64_t duration) {
  // Both limits must be passed: 9400 of 10000 does so (940000 < 950000, 600 short), while 940 of
  // 1000 is under 95 % but only 60 short.
  return converted >= 0 && duration > 0 && converted * 100 < duration * kWholePercent &&
         duration - converted > kShortByMoreThan;
}

std::wstring ClockText(int64_t centiseconds) {
  const int64_t seconds = centiseconds < 0 ? 0 : centiseconds / 100;
  const int64_t hours = seconds / 3600;
  const int64_t minutes = seconds / 60 % 60;
  const std::wstring tail = TwoDigits(seconds % 60);
  if (hours == 0) return std::to_wstring(minutes) + L":" + tail;
  return std::to_wstring(hours) + L":" + TwoDigits(minutes) + L":" + tail;
}

std::wstring EndsEarlyNote(int64_t converted, int64_t duration) {
  if (!EndsEarly(converted, duration)) return L"";
  return std::wstring(L"\n\n") + kEndsEarlyStart + ClockText(converted) + kEndsEarlyMiddle +
         ClockText(duration) + kEndsEarlyEnd;
}
