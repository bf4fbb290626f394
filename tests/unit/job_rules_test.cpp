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

TEST(NamesAlternateStream, AColonPastTheDrive) {
  const struct {
    const wchar_t* path;
    bool stream;
  } cases[] = {
      {L"C:\\Video\\Live take 2.mp4", false},
      {L"C:\\Video\\Live: take 2.mp4", true},
      {L"C:\\Video\\Canzone: live.mp4", true},
      {L"C:\\Video\\a.mp4:", true},
      {L"C:\\Video\\a.mp4::$DATA", true},
      {L"C:", false},
      {L"c:\\x", false},
      {L"\\\\?\\C:\\"
       L"long\\a.mp4",
       false},
      {L"\\\\?\\C:\\"
       L"long\\a:b.mp4",
       true},
      {L"\\\\?\\UNC\\srv\\share\\a.mp4", false},
      {L"\\\\?\\UNC\\srv\\share\\a:b.mp4", true},
      {L"\\\\server\\share\\a.mp4", false},
      {L"\\\\server\\share\\C:a.mp4", true},  // a drive only at the start
      {L"C:\\D:\\a.mp4", true},
      {L"1:\\a.mp4", true},  // no drive letter
      {L"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NamesAlternateStream(c.path), c.stream)
        << testing::PrintToString(std::wstring(c.path));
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

}  // namespace
