#include "command_line.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(PitchRatioText, Table) {
  const struct {
    int32_t shift;
    const wchar_t* text;
  } cases[] = {
      {-160, L"9.68873e-05"},
      {-159, L"0.000102648"},
      {-99, L"0.00328475"},
      {-24, L"0.25"},
      {-12, L"0.5"},
      {-7, L"0.66742"},
      {-6, L"0.707107"},
      {-5, L"0.749154"},
      {-3, L"0.840896"},
      {-1, L"0.943874"},
      {1, L"1.05946"},
      {2, L"1.12246"},
      {5, L"1.33484"},
      {6, L"1.41421"},
      {7, L"1.49831"},
      {12, L"2"},
      {24, L"4"},
      {99, L"304.437"},
      {239, L"989724"},
      {240, L"1.04858e+06"},
  };
  for (const auto& c : cases) EXPECT_EQ(PitchRatioText(c.shift), c.text) << c.shift;
}

TEST(BuildFFmpegCommandLine, WorkedExample) {
  const std::wstring line = BuildFFmpegCommandLine(
      {L"D:\\Musica\\Concerto live.mp4", L"D:\\Musica\\Concerto live_pitch_-3.mp4", -3});
  EXPECT_EQ(
      line,
      L"ffmpeg.exe -y -v error -stats -i \"file:D:\\Musica\\Concerto live.mp4\" -map 0:V:0? "
      L"-map 0:a:0? -af \"aresample=async=1:first_pts=0,aformat=sample_rates=48000|44100|"
      L"32000|24000|22050|16000,rubberband=pitch=0.840896:tempo=1\" -vf "
      L"\"crop=trunc(iw/2)*2:trunc(ih/2)*2:0:0,hqdn3d=2:1:2:2,cas=0.6,eq=contrast=1.1:"
      L"saturation=1.15,format=yuv420p\" -fps_mode passthrough -enc_time_base:v -1 -vcodec "
      L"libx264 -preset ultrafast -tune stillimage -crf 27 -g 500 -bf 0 -c:a libmp3lame -q:a 4 "
      L"-map_metadata -1 \"file:D:\\Musica\\Concerto live_pitch_-3.mp4\"");
  EXPECT_EQ(line.size(), 529u);
}

// The fixed pieces of the line in order; the variable pieces sit between.
// Together they are 444 characters long (checked against the built line
// below); each path also gets its "file:" and two quotes.
struct FixedPiece {
  const wchar_t* text;
};
const FixedPiece kLead = {L"ffmpeg.exe -y -v error -stats -i "};
const FixedPiece kAfterInput = {L" -map 0:V:0? -map 0:a:0? "};
const FixedPiece kAudioFilter = {
    L"-af \"aresample=async=1:first_pts=0,aformat=sample_rates=48000|44100|32000|24000|22050|"
    L"16000,rubberband=pitch="};
const FixedPiece kAfterRatio = {L":tempo=1\" "};
const FixedPiece kVideoFilter = {
    L"-vf \"crop=trunc(iw/2)*2:trunc(ih/2)*2:0:0,hqdn3d=2:1:2:2,cas=0.6,"
    L"eq=contrast=1.1:saturation=1.15,format=yuv420p\" "};
const FixedPiece kFrameTiming = {L"-fps_mode passthrough -enc_time_base:v -1 "};
const FixedPiece kVideoCodec = {
    L"-vcodec libx264 -preset ultrafast -tune stillimage -crf 27 -g 500 -bf 0 "};
const FixedPiece kAudioCodec = {L"-c:a libmp3lame -q:a 4 -map_metadata -1 "};

// Paths that need no escaping: only "file:" and the two added quotes
// surround them.
// Nothing in them may be normalised (slashes, case, prefixes, length).
const std::wstring kLongPath = L"C:\\" + std::wstring(252, L'x') + L".mp4";  // 259 units
const struct PlainRequest {
  const wchar_t* label;
  std::wstring input;
  std::wstring output;
  int32_t pitch;
} kPlainRequests[] = {
    {L"blanks", L"D:\\Musica\\Concerto live.mp4", L"D:\\Musica\\Concerto live_pitch_+1.mp4", 1},
    {L"empty output", L"C:\\v.mp4", L"", -12},
    {L"accents", L"C:\\Canzoni\\Perch\u00e8 s\u00ec \u00e0 \u00f1.mkv", L"E:\\\u00c9t\u00e9.mkv",
     7},
    {L"non-BMP and CJK", L"C:\\\U0001F3B5 \u6b4c.mp4", L"C:\\\U0001F3B5 \u6b4c_pitch_-99.mp4", -99},
    {L"forward slashes and case", L"c:/Video/MiXeD.MP4", L"C:/VIDEO/out.Mp4", 24},
    {L"long-path prefix kept", L"\\\\?\\C:\\a b\\c.avi", L"\\\\?\\UNC\\srv\\share\\d.avi", -160},
    {L"UNC, backslash inside", L"\\\\server\\share\\x\\y.wmv", L"\\\\server\\share\\y z.wmv", 240},
    {L"259 characters each", kLongPath, kLongPath, 239},
    {L"shell metacharacters", L"C:\\a & b ^ %PATH% (1).mp4", L"C:\\a | b > c.mp4", -159},
    {L"tab inside", L"C:\\a\tb.mp4", L"C:\\c\td.mp4", 5},
};

// Consumes `expected` at `pos` or reports where the line differs.
::testing::AssertionResult Consume(const std::wstring& line, size_t& pos,
                                   const std::wstring& expected, const char* what) {
  if (line.compare(pos, expected.size(), expected) != 0) {
    return ::testing::AssertionFailure() << what << " not found at offset " << pos;
  }
  pos += expected.size();
  return ::testing::AssertionSuccess();
}

TEST(BuildFFmpegCommandLine, ElevenPiecesInOrderAndNothingElse) {
  for (const auto& r : kPlainRequests) {
    SCOPED_TRACE(r.label);
    const std::wstring line = BuildFFmpegCommandLine({r.input, r.output, r.pitch});
    size_t pos = 0;
    EXPECT_TRUE(Consume(line, pos, kLead.text, "piece 1"));
    EXPECT_TRUE(Consume(line, pos, L"\"file:" + r.input + L"\"", "quoted input"));
    EXPECT_TRUE(Consume(line, pos, kAfterInput.text, "piece 3"));
    EXPECT_TRUE(Consume(line, pos, kAudioFilter.text, "piece 4"));
    EXPECT_TRUE(Consume(line, pos, PitchRatioText(r.pitch), "ratio"));
    EXPECT_TRUE(Consume(line, pos, kAfterRatio.text, "piece 6"));
    EXPECT_TRUE(Consume(line, pos, kVideoFilter.text, "piece 7"));
    EXPECT_TRUE(Consume(line, pos, kFrameTiming.text, "piece 8"));
    EXPECT_TRUE(Consume(line, pos, kVideoCodec.text, "piece 9"));
    EXPECT_TRUE(Consume(line, pos, kAudioCodec.text, "piece 10"));
    EXPECT_TRUE(Consume(line, pos, L"\"file:" + r.output + L"\"", "quoted output"));
    EXPECT_EQ(pos, line.size()) << "text after the output path";
  }
}

TEST(BuildFFmpegCommandLine, LengthIsFixedTextQuotesPathsAndRatio) {
  for (const auto& r : kPlainRequests) {
    SCOPED_TRACE(r.label);
    const std::wstring line = BuildFFmpegCommandLine({r.input, r.output, r.pitch});
    EXPECT_EQ(line.size(),
              444 + 2 * 7 + r.input.size() + r.output.size() + PitchRatioText(r.pitch).size());
  }
}

void ReplaceOnce(std::wstring& text, const std::wstring& from, const std::wstring& to) {
  const size_t at = text.find(from);
  ASSERT_NE(at, std::wstring::npos) << "placeholder missing";
  text.replace(at, from.size(), to);
}

TEST(BuildFFmpegCommandLine, MatchesTemplateLine) {
  const std::wstring templ =
      L"ffmpeg.exe -y -v error -stats -i \"file:{input}\" -map 0:V:0? -map 0:a:0? -af "
      L"\"aresample=async=1:first_pts=0,aformat=sample_rates=48000|44100|32000|24000|22050|16000,"
      L"rubberband=pitch={ratio}:tempo=1\" -vf \"crop=trunc(iw/2)*2:trunc(ih/2)*2:0:0,"
      L"hqdn3d=2:1:2:2,cas=0.6,eq=contrast=1.1:saturation=1.15,format=yuv420p\" -fps_mode "
      L"passthrough -enc_time_base:v -1 -vcodec libx264 -preset ultrafast -tune stillimage "
      L"-crf 27 -g 500 -bf 0 -c:a libmp3lame -q:a 4 -map_metadata -1 \"file:{output}\"";
  for (const auto& r : kPlainRequests) {
    SCOPED_TRACE(r.label);
    std::wstring expected = templ;
    // Last placeholder first, so that text already put in for one is never
    // mistaken for an earlier placeholder.
    ReplaceOnce(expected, L"{output}", r.output);
    ReplaceOnce(expected, L"{ratio}", PitchRatioText(r.pitch));
    ReplaceOnce(expected, L"{input}", r.input);
    EXPECT_EQ(BuildFFmpegCommandLine({r.input, r.output, r.pitch}), expected);
  }
}

TEST(BuildFFmpegCommandLine, EmptyOutputPathEndsInFileAlone) {
  for (int32_t pitch : {-12, 1, 240}) {
    const std::wstring line = BuildFFmpegCommandLine({L"C:\\in.mp4", L"", pitch});
    const std::wstring tail = L" -map_metadata -1 \"file:\"";
    ASSERT_GE(line.size(), tail.size());
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << pitch;
  }
}

// Quotes inside a path and backslashes before a quote (also the closing one)
// are escaped so the Windows argument rules give the path back whole; any
// other backslash stays single.
TEST(BuildFFmpegCommandLine, QuotesAndBackslashesBeforeThemAreEscaped) {
  const struct {
    const wchar_t* path;
    const wchar_t* quoted;
  } cases[] = {
      {L"", L"\"\""},
      {L"C:\\a\\b.mp4", L"\"C:\\a\\b.mp4\""},
      {L"C:\\out\\", L"\"C:\\out\\\\\""},
      {L"C:\\out\\\\", L"\"C:\\out\\\\\\\\\""},
      {L"\\", L"\"\\\\\""},
      {L"\\\\\\", L"\"\\\\\\\\\\\\\""},
      {L"a\"b", L"\"a\\\"b\""},
      {L"\"", L"\"\\\"\""},
      {L"\"\"", L"\"\\\"\\\"\""},
      {L"a\\\"b", L"\"a\\\\\\\"b\""},
      {L"a\\\\\"b", L"\"a\\\\\\\\\\\"b\""},
      {L"C:\\out\\\"", L"\"C:\\out\\\\\\\"\""},
      {L"a.mp4\" -i \"x", L"\"a.mp4\\\" -i \\\"x\""},
      {L"a\\b\\\"c\\d\\", L"\"a\\b\\\\\\\"c\\d\\\\\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "path #" << (&c - cases));
    // "file:" goes inside the quotes, before the path.
    const std::wstring quoted = std::wstring(L"\"file:") + (c.quoted + 1);
    const std::wstring asInput = BuildFFmpegCommandLine({c.path, L"C:\\o.mp4", 3});
    const std::wstring head = kLead.text + quoted + kAfterInput.text;
    EXPECT_EQ(asInput.substr(0, head.size()), head);
    const std::wstring asOutput = BuildFFmpegCommandLine({L"C:\\i.mp4", c.path, 3});
    const std::wstring tail = L"-map_metadata -1 " + quoted;
    ASSERT_GE(asOutput.size(), tail.size());
    EXPECT_EQ(asOutput.substr(asOutput.size() - tail.size()), tail);
  }
}

// Names a comma-decimal locale under POSIX and under the Windows runtimes.
const char* const kCommaLocales[] = {
    "de_DE.UTF-8",         "de_DE.utf8",         "de_DE",  "it_IT.UTF-8", "fr_FR.UTF-8", "de-DE",
    "German_Germany.1252", "Italian_Italy.1252", "German", "Italian",
};

TEST(BuildFFmpegCommandLine, SameLineUnderCommaDecimalLocale) {
  std::vector<std::wstring> classic;
  for (const auto& r : kPlainRequests) {
    classic.push_back(BuildFFmpegCommandLine({r.input, r.output, r.pitch}));
  }

  const char* chosen = nullptr;
  for (const char* name : kCommaLocales) {
    if (std::setlocale(LC_ALL, name) != nullptr &&
        std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
      chosen = name;
      break;
    }
  }
  if (chosen == nullptr) {
    std::setlocale(LC_ALL, "C");
    GTEST_SKIP() << "no comma-decimal locale on this machine";
  }
  RecordProperty("locale", chosen);
  // The locale must really change formatted output, or the check below
  // would prove nothing.
  char probe[16];
  std::snprintf(probe, sizeof probe, "%g", 0.5);
  EXPECT_STREQ(probe, "0,5") << chosen;
  std::locale previousGlobal;
  try {
    std::locale::global(std::locale(chosen));
  } catch (const std::runtime_error&) {
    // Some runtimes know only the "C" C++ locale; the C locale still counts.
  }

  size_t i = 0;
  for (const auto& r : kPlainRequests) {
    SCOPED_TRACE(r.label);
    EXPECT_EQ(BuildFFmpegCommandLine({r.input, r.output, r.pitch}), classic[i++]);
  }
  for (int32_t shift : {-7, -1, 1, 99, 239, 240}) {
    EXPECT_EQ(PitchRatioText(shift).find(L','), std::wstring::npos) << shift;
  }

  std::locale::global(previousGlobal);
  std::setlocale(LC_ALL, "C");
}

}  // namespace
