#include "result_notes.h"

#include <gtest/gtest.h>

#include <string>

#include "texts.h"

namespace {

// FFmpeg 7.1's last lines for an MP4 cut short before its index, as the
// failure box shows them.
const wchar_t kCutBeforeIndex[] =
    L"[mov,mp4,m4a,3gp,3g2,mj2 @ 000000000052f3c0] moov atom not found\n"
    L"[in#0 @ 000000000052f140] Error opening input: Invalid data found when processing input\n"
    L"Error opening input file file:Z:\\tmp\\tagliato.mp4.\n"
    L"Error opening input files: Invalid data found when processing input";

TEST(DamagedInputNote, FFmpegsWordsForUnreadableInput) {
  const struct {
    const char* label;
    const wchar_t* lines;
    bool damaged;
  } cases[] = {
      {"MP4 cut before its index", kCutBeforeIndex, true},
      {"the index alone", L"[mov,mp4,m4a,3gp,3g2,mj2 @ 0000000000a1b2c0] moov atom not found",
       true},
      {"data that is no media",
       L"[in#0 @ 00000000004f3a80] Error opening input: Invalid data found when processing input\n"
       L"Error opening input file file:C:\\Video\\note.mp4.",
       true},
      {"input missing",
       L"[in#0 @ 00000000004f3a80] Error opening input: No such file or directory\n"
       L"Error opening input file file:C:\\Video\\via.mp4.",
       false},
      {"a refused filter",
       L"[Parsed_rubberband_2 @ 0000000000b1c2d0] Value 0.01 for parameter "
       L"'pitch' out of range [0.01 - 100]",
       false},
      {"nothing", L"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(SaysInputDamaged(c.lines), c.damaged);
    EXPECT_EQ(DamagedInputNote(c.lines),
              c.damaged ? std::wstring(kDamagedInputText) + L"\n\n" : std::wstring());
  }
  EXPECT_NE(std::wstring(kDamagedInputText).find(L"danneggiato o incompleto"), std::wstring::npos);
}

TEST(EndsEarly, ShortByFivePercentAndASecond) {
  const struct {
    const char* label;
    int64_t converted;
    int64_t duration;
    bool early;
  } cases[] = {
      {"a 6 s file cut at 3.6 s", 360, 600, true},
      {"whole", 600, 600, false},
      {"a little past its stated end", 604, 600, false},
      // MP3's frames and the picture's last frame make a whole file's
      // length come out a little off.
      {"whole, a frame short", 596, 600, false},
      {"a second and a bit short of a long film", 719890, 720000, false},
      {"two seconds short of 60 s: under 95 % is not reached", 5800, 6000, false},
      {"just under 95 % and more than a second short", 5699, 6000, true},
      {"95 % exactly", 5700, 6000, false},
      {"a short clip, under 95 % but within a second", 150, 200, false},
      {"a second and a hundredth short", 99, 200, true},
      {"position unknown", -1, 600, false},
      {"duration unknown", 360, -1, false},
      {"nothing converted", 0, 600, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(EndsEarly(c.converted, c.duration), c.early);
    EXPECT_EQ(EndsEarlyNote(c.converted, c.duration).empty(), !c.early);
  }
}

TEST(EndsEarlyNote, BothTimesInTheLine) {
  EXPECT_EQ(EndsEarlyNote(360, 600),
            L"\n\nIl file di input si interrompe a 0:03 invece di 0:06: il resto manca.");
  EXPECT_EQ(EndsEarlyNote(725099, 1452000),
            L"\n\nIl file di input si interrompe a 2:00:50 invece di 4:02:00: il resto manca.");
}

TEST(ClockText, MinutesAndSecondsCutDown) {
  const struct {
    int64_t centiseconds;
    const wchar_t* text;
  } cases[] = {
      {0, L"0:00"},           {99, L"0:00"},      {360, L"0:03"},       {5999, L"0:59"},
      {6000, L"1:00"},        {359999, L"59:59"}, {360000, L"1:00:00"}, {366100, L"1:01:01"},
      {3600000, L"10:00:00"}, {-5, L"0:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(ClockText(c.centiseconds), c.text) << c.centiseconds;
}

}  // namespace
