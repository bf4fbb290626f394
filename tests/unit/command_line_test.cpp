#include <gtest/gtest.h>

#include "command_line.h"

namespace {

TEST(PitchRatioText, Table) {
  const struct {
    int32_t shift;
    const wchar_t* text;
  } cases[] = {
      {-160, L"9.68873e-05"}, {-159, L"0.000102648"}, {-99, L"0.00328475"},
      {-24, L"0.25"},         {-12, L"0.5"},          {-7, L"0.66742"},
      {-6, L"0.707107"},      {-5, L"0.749154"},      {-3, L"0.840896"},
      {-1, L"0.943874"},      {1, L"1.05946"},        {2, L"1.12246"},
      {5, L"1.33484"},        {6, L"1.41421"},        {7, L"1.49831"},
      {12, L"2"},             {24, L"4"},             {99, L"304.437"},
      {239, L"989724"},       {240, L"1.04858e+06"},
  };
  for (const auto& c : cases) EXPECT_EQ(PitchRatioText(c.shift), c.text) << c.shift;
}

TEST(BuildFFmpegCommandLine, WorkedExample) {
  const std::wstring line = BuildFFmpegCommandLine(
      {L"D:\\Musica\\Concerto live.mp4", L"D:\\Musica\\Concerto live_pitch_-3.mp4", -3});
  EXPECT_EQ(line,
            L"ffmpeg.exe -v error -stats -i \"D:\\Musica\\Concerto live.mp4\" -af "
            L"\"rubberband=pitch=0.840896:tempo=1,adelay=30:all=1\" -vf "
            L"\"hqdn3d=2:1:2:2,cas=0.6,eq=contrast=1.1:saturation=1.15\" -vcodec libx264 "
            L"-preset ultrafast -tune stillimage -crf 27 -g 500 -bf 0 -c:a libmp3lame -q:a 4 "
            L"-map_metadata -1 \"D:\\Musica\\Concerto live_pitch_-3.mp4\"");
  EXPECT_EQ(line.size(), 327u);
}

}  // namespace
