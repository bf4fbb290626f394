#include "job_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(SamePathText, OnlyAsciiLettersIgnoreCase) {
  const struct {
    const wchar_t* a;
    const wchar_t* b;
    bool same;
  } cases[] = {
      {L"C:\\Video\\a.mp4", L"C:\\Video\\a.mp4", true},
      {L"C:\\Video\\a.mp4", L"c:\\video\\A.MP4", true},
      {L"C:\\Video\\a.mp4", L"C:/Video/a.mp4", false},                // no slash folding
      {L"C:\\Video\\a.mp4", L"C:\\Video\\a.mp4 ", false},             // no trimming
      {L"C:\\Video\\a.mp4", L"C:\\Video\\.\\a.mp4", false},           // no dot segments
      {L"C:\\M\u00DAsica\\a.mp4", L"C:\\m\u00FAsica\\a.mp4", false},  // accented letters keep case
      {L"C:\\\u00C0.mp4", L"C:\\\u00C0.MP4", true},
      {L"[@]", L"{`}", false},  // neighbours of the letter ranges are not letters
      {L"", L"", true},
      {L"a", L"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SamePathText(c.a, c.b), c.same) << testing::PrintToString(std::wstring(c.a)) << " / "
                                              << testing::PrintToString(std::wstring(c.b));
    EXPECT_EQ(SamePathText(c.b, c.a), c.same);
  }
}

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
    const std::wstring text = FailureCodeText(c.code);
    EXPECT_EQ(text,
              std::wstring(
                  L"La conversione non \u00E8 riuscita: ffmpeg \u00E8 terminato con il codice ") +
                  c.number + L".");
  }
}

}  // namespace
