#include "converter_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace std::string_literals;

TEST(ConverterReportLines, DropsProgressAndBlankLines) {
  const struct {
    const char* label;
    std::string output;
    std::wstring lines;
  } cases[] = {
      {"nothing", "", L""},
      {"only progress",
       "frame=   25 fps=0.0 q=-1.0 size=       0kB time=00:00:01.00 bitrate=   0.4kbits/s\r"
       "frame=   50 fps= 49 q=-1.0 Lsize=     41kB time=00:00:02.00 bitrate= 166.0kbits/s\n",
       L""},
      {"sound only progress", "size=     123kB time=00:00:05.00 bitrate= 201.6kbits/s speed=10x\r",
       L""},
      {"error after progress",
       "frame=   25 fps=0.0 q=-1.0 size=  1kB time=00:00:01.00 bitrate=1k\r"
       "[Parsed_rubberband_0 @ 0x1] Failed to configure output pad\r\n"
       "Error reinitializing filters!\r\n\r\n",
       L"[Parsed_rubberband_0 @ 0x1] Failed to configure output pad\nError reinitializing "
       L"filters!"},
      {"a line that only mentions frames stays", "frame=oops: no time here\n",
       L"frame=oops: no time here"},
      {"trailing blanks trimmed, no final newline", "Conversion failed!   ", L"Conversion failed!"},
      {"UTF-8 path", "C:\\Musica\\canzone \xC3\xA0 \xF0\x9F\x8E\xB8.mp4: No such file\n",
       L"C:\\Musica\\canzone \u00E0 \U0001F3B8.mp4: No such file"},
      {"malformed bytes",
       "a\xFF"
       "b\xC3(c\xE2\x82\n",
       L"a\uFFFDb\uFFFD(c\uFFFD"},
      {"overlong and surrogate encodings refused", "\xC0\xAF|\xED\xA0\x80\n", L"\uFFFD|\uFFFD"},
      // A NUL would end the message's text at it.
      {"NUL bytes left out",
       "[mov,mp4 @ 0x1] moov atom\0 not found\n\0\0\r\nConversion failed!\0\n"s,
       L"[mov,mp4 @ 0x1] moov atom not found\nConversion failed!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ConverterReportLines(c.output), c.lines);
  }
}

TEST(ConverterReportLines, KeepsTheLastTenLines) {
  std::string output;
  for (int i = 1; i <= 25; ++i) output += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(ConverterReportLines(output),
            L"line 16\nline 17\nline 18\nline 19\nline 20\nline 21\nline 22\nline 23\nline "
            L"24\nline 25");
}

TEST(ConverterReportLines, KeepsAboutAThousandCharacters) {
  const std::string line(300, 'x');
  std::string output;
  for (int i = 0; i < 8; ++i) output += std::to_string(i) + line + "\n";
  const std::wstring got = ConverterReportLines(output);
  // Three whole lines of 301 characters fit, a fourth would not.
  EXPECT_EQ(got.size(), 3 * 301 + 2u);
  EXPECT_EQ(got.substr(0, 1), L"5");
  EXPECT_EQ(got.substr(got.size() - 301, 1), L"7");

  // One huge line is cut at its start, never a surrogate pair in two.
  std::string huge;
  for (int i = 0; i < 1200; ++i) huge += "\xF0\x9F\x8E\xB8";  // U+1F3B8, two UTF-16 units
  const std::wstring cut = ConverterReportLines(huge + "\n");
  ASSERT_FALSE(cut.empty());
  EXPECT_EQ(cut[0], L'\u2026');
  EXPECT_LE(cut.size(), kShownChars + 1);
  const std::wstring emoji = L"\U0001F3B8";
  EXPECT_EQ(cut.substr(1, emoji.size()), emoji) << "starts inside a pair";
}

TEST(KeepOutputTail, KeepsOnlyTheEnd) {
  std::string tail;
  KeepOutputTail(tail, "abc", 3);
  EXPECT_EQ(tail, "abc");
  const std::string big(kKeptOutputBytes - 1, 'y');
  KeepOutputTail(tail, big.data(), big.size());
  EXPECT_EQ(tail.size(), kKeptOutputBytes);
  EXPECT_EQ(tail.substr(0, 2), "cy");
  const std::string bigger = std::string(kKeptOutputBytes, 'z') + "end";
  KeepOutputTail(tail, bigger.data(), bigger.size());
  EXPECT_EQ(tail.size(), kKeptOutputBytes);
  EXPECT_EQ(tail.substr(tail.size() - 3), "end");
  EXPECT_EQ(tail[0], 'z');
}

// The stream as the reader keeps it, fed in chunks of `chunk` bytes.
std::string Kept(const std::string& stream, size_t chunk) {
  std::string tail;
  for (size_t at = 0; at < stream.size(); at += chunk)
    KeepOutputTail(tail, stream.data() + at, std::min(chunk, stream.size() - at));
  return tail;
}

// `size` bytes of FFmpeg's progress lines, ending in a carriage return.
std::string Progress(size_t size) {
  const std::string lead = "frame=  900 fps= 50 q=27.0 size=   10240kB time=00:00:36.00 ";
  std::string line = lead + std::string(size - lead.size() - 1, ' ') + "\r";
  return line;
}

TEST(KeepOutputTail, StartsAtALineWhereItCuts) {
  const std::string failed = "Conversion failed!\n";
  const std::string partial = "bitrate=1704.5kbits/s speed=2.0x\r";
  const std::string before = "frame=  899 fps= 50 q=27.0 size=   10200kB time=00:00:35.96 ";
  // The kept 16 KiB start at "bitrate=" of a progress line.
  const std::string midLine =
      before + partial + Progress(kKeptOutputBytes - partial.size() - failed.size()) + failed;
  // The kept 16 KiB start with a whole line.
  const std::string atLine = "Input #0, mov\n" + partial +
                             Progress(kKeptOutputBytes - partial.size() - failed.size()) + failed;
  const struct {
    const char* label;
    std::string stream;
    std::wstring lines;
  } cases[] = {
      {"cut inside a progress line", midLine, L"Conversion failed!"},
      {"cut at a line's start", atLine, L"bitrate=1704.5kbits/s speed=2.0x\nConversion failed!"},
      {"nothing cut", partial + failed, L"bitrate=1704.5kbits/s speed=2.0x\nConversion failed!"},
      {"cut between CR and LF", std::string(kKeptOutputBytes - 4, 'x') + "a\r\n" + failed,
       L"Conversion failed!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // As the pipe gives it, and in one piece.
    for (size_t chunk : {size_t{4096}, size_t{1000}, c.stream.size()}) {
      SCOPED_TRACE(chunk);
      EXPECT_EQ(ConverterReportLines(Kept(c.stream, chunk)), c.lines);
    }
  }
  // Where no line ends in the kept bytes, they stay: the end of one long line.
  const std::string oneLine(kKeptOutputBytes + 10, 'x');
  EXPECT_EQ(Kept(oneLine, 4096), std::string(kKeptOutputBytes, 'x'));
}

}  // namespace
