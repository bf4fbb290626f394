#include "results.h"

#include <gtest/gtest.h>

#include <string>

#include "texts.h"

namespace {

TEST(FailureCodeText, DecimalForSmallCodesHexForStatusCodes) {
  const struct {
    uint32_t code;
    const wchar_t* number;
  } cases[] = {
      {3, L"3"},
      {255, L"255"},
      {65535, L"65535"},
      {0xC0000005u, L"0xC0000005"},
      {0x10000u, L"0x00010000"},
      {0xFFFFFFFFu, L"0xFFFFFFFF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResultCodeText(c.code), c.number);
    const std::wstring text = FailureCodeText(c.code);
    EXPECT_EQ(text,
              std::wstring(
                  L"La conversione non \u00E8 riuscita: ffmpeg \u00E8 terminato con il codice ") +
                  c.number + L".");
  }
}

TEST(ClassifyResult, CodesOfOldAndCurrentFFmpegAndOfWindows) {
  const struct {
    uint32_t code;
    ResultKind kind;
    const char* what;
  } cases[] = {
      {0, ResultKind::kSuccess, "success"},
      {1, ResultKind::kConverterError, "FFmpeg 5 and older"},
      {2, ResultKind::kNotStarted, "not started"},
      {3, ResultKind::kOtherCode, "small code"},
      {255, ResultKind::kOtherCode, "small code"},
      {0xFFFFFFEAu, ResultKind::kConverterError, "-22, EINVAL"},
      {0xFFFFFFFEu, ResultKind::kConverterError, "-2, ENOENT"},
      {0xFFFFFFFFu, ResultKind::kConverterError, "-1"},
      {0xFFFFF001u, ResultKind::kConverterError, "-4095, largest errno"},
      {0xFFFFF000u, ResultKind::kOtherCode, "-4096, not an errno"},
      {0xBEBBB1B7u, ResultKind::kConverterError, "AVERROR_INVALIDDATA"},
      {0xB3B6B908u, ResultKind::kConverterError, "AVERROR_FILTER_NOT_FOUND"},
      {0xCFCFCB08u, ResultKind::kConverterError, "AVERROR_HTTP_BAD_REQUEST, in the 0xC range"},
      {0xDFB9B0BBu, ResultKind::kConverterError, "AVERROR_EOF"},
      {0xABB6A7BBu, ResultKind::kConverterError, "AVERROR_EXIT"},
      {0xD44D5058u, ResultKind::kConverterError, "AVERROR_EXPERIMENTAL"},
      {0xC0000005u, ResultKind::kCrashed, "access violation"},
      {0xC0000409u, ResultKind::kCrashed, "stack buffer overrun"},
      {0xC00000FDu, ResultKind::kCrashed, "stack overflow"},
      {0xC0000135u, ResultKind::kMissingDlls, "DLL not found"},
      {0x40010004u, ResultKind::kOtherCode, "terminated by a debugger"},
      {0x80000003u, ResultKind::kOtherCode, "breakpoint, a warning status"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ClassifyResult(c.code), c.kind) << c.what << " 0x" << std::hex << c.code;
}

// The box's message for each kind; where it names the code, the code as
// the reports write it, between the message's two parts.
TEST(ResultText, MessageOfEachKind) {
  const struct {
    uint32_t code;
    std::wstring text;
  } cases[] = {
      {0, kDoneText},
      {1, kConverterErrorText},
      {0xFFFFFFEAu, kConverterErrorText},
      {2, kNotStartedText},
      {0xC0000005u, std::wstring(kCrashedStart) + L"0xC0000005" + kCrashedEnd},
      {0xC0000135u, std::wstring(kMissingDllsStart) + L"0xC0000135" + kMissingDllsEnd},
      {3, std::wstring(kFailureCodeStart) + L"3" + kFailureCodeEnd},
      {0x80000003u, std::wstring(kFailureCodeStart) + L"0x80000003" + kFailureCodeEnd},
  };
  for (const auto& c : cases) EXPECT_EQ(ResultText(c.code), c.text) << std::hex << c.code;
}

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
