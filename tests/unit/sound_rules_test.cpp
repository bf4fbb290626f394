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

TEST(ParseSoundFacts, Table) {
  const struct {
    const char* label;
    std::string description;
    int channels;
    int rate;
  } cases[] = {
      {"5.1 AAC beside a picture",
       Described("  Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), yuv420p(tv, "
                 "bt709, progressive), 64x64, 25 fps, 25 tbr, 12800 tbn (default)\n"
                 "  Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, 5.1, "
                 "fltp, 340 kb/s (default)\n"),
       6, 48000},
      {"AC-3 5.1(side)",
       Described("  Stream #0:0: Audio: ac3, 48000 Hz, 5.1(side), fltp, 448 kb/s\n"), 6, 48000},
      {"7.1", Described("  Stream #0:0: Audio: truehd, 48000 Hz, 7.1, s32 (24 bit)\n"), 8, 48000},
      {"2.1 PCM",
       Described("  Stream #0:0: Audio: pcm_s16le ([1][0][0][0] / 0x0001), 48000 Hz, 2.1, s16, "
                 "2304 kb/s\n"),
       3, 48000},
      {"mono MP3",
       Described("  Stream #0:0: Audio: mp3 (mp3float), 44100 Hz, mono, fltp, 64 kb/s\n"), 1,
       44100},
      {"stereo", Described("  Stream #0:1: Audio: aac (LC), 48000 Hz, stereo, fltp\n"), 2, 48000},
      {"a layout without a name",
       Described("  Stream #0:0: Audio: pcm_s16le, 48000 Hz, 6 channels, s16, 4608 kb/s\n"), 6,
       48000},
      {"named channels without a layout name",
       Described("  Stream #0:0: Audio: pcm_f32le, 48000 Hz, 2 channels (FL+LFE), flt\n"), 2,
       48000},
      {"the first audio track is the one taken",
       Described("  Stream #0:1(ita): Audio: ac3, 48000 Hz, stereo, fltp, 192 kb/s (default)\n"
                 "  Stream #0:2(eng): Audio: ac3, 48000 Hz, 5.1(side), fltp, 448 kb/s\n"),
       2, 48000},
      {"no audio track",
       Described("  Stream #0:0: Video: h264 (High), yuv420p(progressive), 64x64, 25 fps\n"), 0, 0},
      {"a second input's sound is not the first's",
       Described("  Stream #0:0: Video: h264 (High), yuv420p(progressive), 64x64, 25 fps\n") +
           "Input #1, wav, from 'file:b.wav':\n  Stream #1:0: Audio: pcm_s16le, 48000 Hz, 5.1, "
           "s16\n",
       0, 0},
      {"a layout of no known name", Described("  Stream #0:0: Audio: opus, 48000 Hz, 13.7, fltp\n"),
       0, 48000},
      {"a count without its word", Described("  Stream #0:0: Audio: opus, 48000 Hz, 6, fltp\n"), 0,
       48000},
      {"a word run on after the count",
       Described("  Stream #0:0: Audio: opus, 48000 Hz, 6 channelsx, fltp\n"), 0, 48000},
      {"no stream at all", Described(""), 0, 0},
      {"a failed probe", "file:C:\\nope.mp4: No such file or directory\n", 0, 0},
      {"empty", "", 0, 0},
  };
  for (const auto& c : cases) {
    const SoundFacts facts = ParseSoundFacts(c.description);
    EXPECT_EQ(facts.channels, c.channels) << c.label;
    EXPECT_EQ(facts.sampleRate, c.rate) << c.label;
  }
}

// Any cut of a description reads as much as is there, and never past it.
TEST(ParseSoundFacts, CutAtEveryLength) {
  const std::string whole = Described(
      "  Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, 5.1, fltp\n");
  for (size_t n = 0; n <= whole.size(); ++n) {
    const SoundFacts facts = ParseSoundFacts(whole.substr(0, n));
    EXPECT_TRUE(facts.channels == 0 || facts.channels == 6) << n << ": " << facts.channels;
    EXPECT_TRUE(facts.sampleRate == 0 || facts.sampleRate == 48000)
        << n << ": " << facts.sampleRate;
  }
  EXPECT_EQ(ParseSoundFacts(whole).channels, 6);
  EXPECT_EQ(ParseSoundFacts(whole).sampleRate, 48000);
}

// Rates MP3 in MP4 takes stay; others go to the nearest of them.
TEST(Mp3RateFor, Table) {
  const int cases[][2] = {{48000, 48000}, {44100, 44100}, {32000, 32000}, {24000, 24000},
                          {22050, 22050}, {16000, 16000}, {96000, 48000}, {192000, 48000},
                          {88200, 48000}, {46050, 48000}, {46000, 44100}, {8000, 16000},
                          {11025, 16000}, {12000, 16000}, {19024, 16000}, {19025, 22050},
                          {0, 0},         {-1, 0}};
  for (const auto& c : cases) EXPECT_EQ(Mp3RateFor(c[0]), c[1]) << c[0];
}

}  // namespace
