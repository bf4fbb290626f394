#include "sound_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Stream lines as FFmpeg 7.1 writes them for "ffmpeg -hide_banner -i".
std::string Described(const std::string& streams) {
  return "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'file:C:\\Video\\clip.mp4':\n"
         "  Duration: 00:00:03.00, start: 0.000000, bitrate: 512 kb/s\n" +
         streams + "At least one output file must be specified\n";
}

TEST(ParseSoundChannels, Table) {
  const struct {
    const char* label;
    std::string description;
    int channels;
  } cases[] = {
      {"5.1 AAC beside a picture",
       Described("  Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), yuv420p(tv, "
                 "bt709, progressive), 64x64, 25 fps, 25 tbr, 12800 tbn (default)\n"
                 "  Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, 5.1, "
                 "fltp, 340 kb/s (default)\n"),
       6},
      {"AC-3 5.1(side)",
       Described("  Stream #0:0: Audio: ac3, 48000 Hz, 5.1(side), fltp, 448 kb/s\n"), 6},
      {"7.1", Described("  Stream #0:0: Audio: truehd, 48000 Hz, 7.1, s32 (24 bit)\n"), 8},
      {"2.1 PCM",
       Described("  Stream #0:0: Audio: pcm_s16le ([1][0][0][0] / 0x0001), 48000 Hz, 2.1, s16, "
                 "2304 kb/s\n"),
       3},
      {"mono MP3",
       Described("  Stream #0:0: Audio: mp3 (mp3float), 44100 Hz, mono, fltp, 64 kb/s\n"), 1},
      {"stereo", Described("  Stream #0:1: Audio: aac (LC), 48000 Hz, stereo, fltp\n"), 2},
      {"a layout without a name",
       Described("  Stream #0:0: Audio: pcm_s16le, 48000 Hz, 6 channels, s16, 4608 kb/s\n"), 6},
      {"named channels without a layout name",
       Described("  Stream #0:0: Audio: pcm_f32le, 48000 Hz, 2 channels (FL+LFE), flt\n"), 2},
      {"the first audio track is the one taken",
       Described("  Stream #0:1(ita): Audio: ac3, 48000 Hz, stereo, fltp, 192 kb/s (default)\n"
                 "  Stream #0:2(eng): Audio: ac3, 48000 Hz, 5.1(side), fltp, 448 kb/s\n"),
       2},
      {"no audio track",
       Described("  Stream #0:0: Video: h264 (High), yuv420p(progressive), 64x64, 25 fps\n"), 0},
      {"a second input's sound is not the first's",
       Described("  Stream #0:0: Video: h264 (High), yuv420p(progressive), 64x64, 25 fps\n") +
           "Input #1, wav, from 'file:b.wav':\n  Stream #1:0: Audio: pcm_s16le, 48000 Hz, 5.1, "
           "s16\n",
       0},
      {"a layout of no known name", Described("  Stream #0:0: Audio: opus, 48000 Hz, 13.7, fltp\n"),
       0},
      {"a count without its word", Described("  Stream #0:0: Audio: opus, 48000 Hz, 6, fltp\n"), 0},
      {"a word run on after the count",
       Described("  Stream #0:0: Audio: opus, 48000 Hz, 6 channelsx, fltp\n"), 0},
      {"no stream at all", Described(""), 0},
      {"a failed probe", "file:C:\\nope.mp4: No such file or directory\n", 0},
      {"empty", "", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseSoundChannels(c.description), c.channels) << c.label;
}

// Any cut of a description reads as much as is there, and never past it.
TEST(ParseSoundChannels, CutAtEveryLength) {
  const std::string whole = Described(
      "  Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, 5.1, fltp\n");
  for (size_t n = 0; n <= whole.size(); ++n) {
    const int channels = ParseSoundChannels(whole.substr(0, n));
    EXPECT_TRUE(channels == 0 || channels == 6) << n << ": " << channels;
  }
  EXPECT_EQ(ParseSoundChannels(whole), 6);
}

}  // namespace
