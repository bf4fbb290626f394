/*
 * Tests of the parsers that read FFmpeg's textual description of an input: picture facts
 * (transfer, stated colour, frame rate, light levels), sound facts (channels, sample rate), clock
 * values and duration. The sample descriptions are constants declared ahead of the tests, and some
 * serve twice: the phone clip and the bright film are also cut at many lengths, and the sound-only
 * file becomes the first of two inputs. Across the tables, details that cannot be read come back
 * as neutral values such as zero, a standard transfer or kUnknownTime, and the truncation tests
 * hold the parsers to whole values.
 */
#include "probe_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What FFmpeg 7.1 writes for "ffmpeg -hide_banner -i file:<input>" before
// it ends for want of an output, cut to the input's description.
const char kHdr10[] =
    "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'file:D:\\Video\\hdr10.mp4':\n"
    "  Metadata:\n"
    "    major_brand     : isom\n"
    "    minor_version   : 512\n"
    "    compatible_brands: isomiso2mp41\n"
    "    encoder         : Lavf61.7.100\n"
    "  Duration: 00:00:10.01, start: 0.000000, bitrate: 25012 kb/s\n"
    "  Stream #0:0[0x1](und): Video: hevc (Main 10) (hvc1 / 0x31637668), yuv420p10le(tv, "
    "bt2020nc/bt2020/smpte2084, progressive), 3840x2160 [SAR 1:1 DAR 16:9], 24820 kb/s, 23.98 "
    "fps, 23.98 tbr, 24k tbn (default)\n"
    "      Metadata:\n"
    "        handler_name    : VideoHandler\n"
    "        vendor_id       : [0][0][0][0]\n"
    "      Side data:\n"
    "        Mastering Display Metadata, has_primaries:1 has_luminance:1 r(0.7080,0.2920) "
    "g(0.1700,0.7970) b(0.1310 0.0460) wp(0.3127, 0.3290) min_luminance=0.005000, "
    "max_luminance=1000.000000\n"
    "        Content Light Level Metadata, MaxCLL=1000, MaxFALL=400\n"
    "  Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, stereo, fltp, 192 "
    "kb/s (default)\n"
    "      Metadata:\n"
    "        handler_name    : SoundHandler\n"
    "        vendor_id       : [0][0][0][0]\n"
    "At least one output file must be specified\n";

// The transfer is the third name in the slash-separated colour group, here arib-std-b67. This
// Matroska stream line has neither a bracketed stream id nor a codec tag, so the parser can't
// count on those being there, and with no side data both light levels are expected to be 0.
const char kHlg[] =
    "Input #0, matroska,webm, from 'file:C:\\Video\\hlg.mkv':\n"
    "  Metadata:\n"
    "    ENCODER         : Lavf61.7.100\n"
    "  Duration: 00:00:02.00, start: 0.000000, bitrate: 2121 kb/s\n"
    "  Stream #0:0: Video: hevc (Main 10), yuv420p10le(tv, bt2020nc/bt2020/arib-std-b67, "
    "progressive), 1920x1080 [SAR 1:1 DAR 16:9], 50 fps, 50 tbr, 1k tbn\n"
    "      Metadata:\n"
    "        ENCODER         : Lavc61.19.101 libx265\n"
    "        DURATION        : 00:00:02.000000000\n"
    "  Stream #0:1: Audio: aac (LC), 48000 Hz, stereo, fltp\n"
    "At least one output file must be specified\n";

// A phone's Dolby Vision (profile 8.4) whose base layer is HLG, the sound
// track and the phone's data track around it; turned for portrait.
const char kPhoneDolbyVision[] =
    "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'file:C:\\Users\\anna\\Videos\\IMG_0412.MOV':\n"
    "  Metadata:\n"
    "    major_brand     : qt  \n"
    "    minor_version   : 0\n"
    "    compatible_brands: qt  \n"
    "    creation_time   : 2024-06-01T17:42:10.000000Z\n"
    "    com.apple.quicktime.make: Apple\n"
    "    com.apple.quicktime.model: iPhone 15\n"
    "  Duration: 00:00:12.43, start: 0.000000, bitrate: 10340 kb/s\n"
    "  Stream #0:0[0x1](und): Video: hevc (Main 10) (hvc1 / 0x31637668), yuv420p10le(tv, "
    "bt2020nc/bt2020/arib-std-b67), 1920x1080, 10080 kb/s, 29.98 fps, 30 tbr, 600 tbn (default)\n"
    "      Metadata:\n"
    "        creation_time   : 2024-06-01T17:42:10.000000Z\n"
    "        handler_name    : Core Media Video\n"
    "        vendor_id       : [0][0][0][0]\n"
    "        encoder         : HEVC\n"
    "      Side data:\n"
    "        DOVI configuration record: version: 1.0, profile: 8, level: 4, rpu flag: 1, el "
    "flag: 0, bl flag: 1, compatibility id: 4\n"
    "        displaymatrix: rotation of -90.00 degrees\n"
    "        Ambient Viewing Environment, ambient_illuminance=314.000000, "
    "ambient_light_x=0.312700, ambient_light_y=0.329000\n"
    "  Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, stereo, fltp, 159 "
    "kb/s (default)\n"
    "  Stream #0:2[0x3](und): Data: none (mebx / 0x7862656D), 0 kb/s (default)\n"
    "At least one output file must be specified\n";

// FFmpeg writes a single name when matrix, primaries and transfer agree, so the lone bt709 has to
// count as stating both matrix and primaries. The text also stops without the usual closing
// complaint about a missing output file.
const char kSdr[] =
    "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'file:C:\\Video\\clip.mp4':\n"
    "  Duration: 00:00:08.00, start: 0.000000, bitrate: 367 kb/s\n"
    "  Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), yuv420p(tv, bt709, "
    "progressive), 1920x1080 [SAR 1:1 DAR 16:9], 231 kb/s, 25 fps, 25 tbr, 12800 tbn (default)\n"
    "  Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, stereo, fltp, 128 "
    "kb/s (default)\n";

// A camcorder's 1080i, with nothing said of its colour.
const char kUntagged[] =
    "Input #0, mpegts, from 'file:E:\\AVCHD\\00001.MTS':\n"
    "  Duration: 00:00:01.04, start: 1.400000, bitrate: 6202 kb/s\n"
    "  Program 1 \n"
    "  Stream #0:0[0x1011]: Video: h264 (High) (HDMV / 0x564D4448), yuv420p(top first), "
    "1920x1080 [SAR 1:1 DAR 16:9], 25 fps, 50 tbr, 90k tbn\n"
    "  Stream #0:1[0x1100]: Audio: ac3 (AC-3 / 0x332D4341), 48000 Hz, stereo, fltp, 256 kb/s\n";

// Has one audio stream, so the picture facts stay at their neutral values. It must end in a
// newline, because ASecondInputIsNotTheFirst appends another input straight after it and that
// header has to start its own line.
const char kNoVideo[] =
    "Input #0, wav, from 'file:C:\\Audio\\nota.wav':\n"
    "  Duration: 00:00:08.00, bitrate: 128 kb/s\n"
    "  Stream #0:0: Audio: pcm_s16le ([1][0][0][0] / 0x0001), 8000 Hz, 1 channels, s16, 128 "
    "kb/s\n";

// An HDR video after its cover: the cover's colour and rate are not the
// video's.
const char kCoverFirst[] =
    "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'file:C:\\Video\\con copertina.mp4':\n"
    "  Duration: 00:00:02.00, start: 0.000000, bitrate: 3313 kb/s\n"
    "  Stream #0:0[0x1](und): Video: mjpeg (Baseline) (jpeg / 0x6765706A), yuvj420p(pc, "
    "bt470bg/unknown/unknown), 600x600 [SAR 1:1 DAR 1:1], 90k tbr, 90k tbn (attached pic)\n"
    "  Stream #0:1[0x2](und): Video: hevc (Main 10) (hvc1 / 0x31637668), yuv420p10le(tv, "
    "bt2020nc/bt2020/smpte2084), 1280x720, 3000 kb/s, 59.94 fps, 59.94 tbr, 60k tbn (default)\n";

// An SDR cover and no video: nothing to map.
const char kCoverOnly[] =
    "Input #0, mp3, from 'file:C:\\Musica\\brano.mp3':\n"
    "  Duration: 00:00:08.05, start: 0.025057, bitrate: 130 kb/s\n"
    "  Stream #0:0: Audio: mp3 (mp3float), 44100 Hz, stereo, fltp, 128 kb/s\n"
    "  Stream #0:1: Video: mjpeg (Baseline), yuvj444p(pc, bt470bg/unknown/unknown), 300x300 "
    "[SAR 1:1 DAR 1:1], 90k tbr, 90k tbn (attached pic)\n";

// A slow-motion clip whose base rate is odd beside its average: FFmpeg
// tells the encoder the average.
const char kOddBaseRate[] =
    "Input #0, matroska,webm, from 'file:C:\\Video\\vfr.webm':\n"
    "  Duration: 00:00:03.00, start: 0.000000, bitrate: 801 kb/s\n"
    "  Stream #0:0: Video: vp9 (Profile 0), yuv420p(tv, bt709/unknown/unknown, progressive), "
    "3840x2160, SAR 1:1 DAR 16:9, 30 fps, 1k tbr, 1k tbn (default)\n";

// HDR10 whose stream states its transfer alone.
const char kPqTransferOnly[] =
    "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'file:C:\\Video\\pq.mp4':\n"
    "  Duration: 00:00:01.00, start: 0.000000, bitrate: 577 kb/s\n"
    "  Stream #0:0[0x1](und): Video: hevc (Main 10) (hvc1 / 0x31637668), yuv420p10le(tv, "
    "unknown/unknown/smpte2084, progressive), 640x360 [SAR 1:1 DAR 16:9], 573 kb/s, 25 fps, 25 "
    "tbr, 12800 tbn (default)\n";

// The average of 119.88 fps sits just beside a base rate (tbr) of 120, and 120 is the expected
// answer.
const char kHighRate[] =
    "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'file:C:\\Video\\120.mp4':\n"
    "  Duration: 00:00:01.00, start: 0.000000, bitrate: 90113 kb/s\n"
    "  Stream #0:0[0x1](und): Video: hevc (Main 10) (hvc1 / 0x31637668), yuv420p10le(tv, "
    "bt2020nc/bt2020/arib-std-b67), 3840x2160, 90100 kb/s, 119.88 fps, 120 tbr, 600 tbn "
    "(default)\n";

// A film graded on a 4000 cd/m2 display in Matroska, its brightest pixel
// at 3500; then a film whose mastering display says nothing of its light.
const char kBrightFilm[] =
    "Input #0, matroska,webm, from 'file:C:\\Film\\luci.mkv':\n"
    "  Duration: 00:01:30.00, start: 0.000000, bitrate: 15012 kb/s\n"
    "  Stream #0:0: Video: hevc (Main 10), yuv420p10le(tv, bt2020nc/bt2020/smpte2084), "
    "3840x1608, SAR 1:1 DAR 160:67, 24 fps, 24 tbr, 1k tbn (default)\n"
    "      Metadata:\n"
    "        DURATION        : 00:01:30.000000000\n"
    "      Side data:\n"
    "        Content Light Level Metadata, MaxCLL=3500, MaxFALL=380\n"
    "        Mastering Display Metadata, has_primaries:1 has_luminance:1 r(0.6800,0.3200) "
    "g(0.2650,0.6900) b(0.1500 0.0600) wp(0.3127, 0.3290) min_luminance=0.000100, "
    "max_luminance=4000.000000\n"
    "  Stream #0:1(ita): Audio: eac3, 48000 Hz, 5.1(side), fltp (default)\n";

// The side data carries a max_luminance field, but has_luminance is 0 and the value is zero, so
// the mastering peak must come out as 0, the same as when no mastering display is described.
const char kMasteringWithoutLight[] =
    "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'file:C:\\Video\\m.mp4':\n"
    "  Duration: 00:00:05.00, start: 0.000000, bitrate: 5000 kb/s\n"
    "  Stream #0:0[0x1](und): Video: hevc (Main 10) (hvc1 / 0x31637668), yuv420p10le(tv, "
    "bt2020nc/bt2020/smpte2084), 1920x1080, 4990 kb/s, 25 fps, 25 tbr, 12800 tbn (default)\n"
    "      Side data:\n"
    "        Mastering Display Metadata, has_primaries:1 has_luminance:0 r(0.7080,0.2920) "
    "g(0.1700,0.7970) b(0.1310 0.0460) wp(0.3127, 0.3290) min_luminance=0.000000, "
    "max_luminance=0.000000\n";

// The first video says nothing of its light; what the second one says is
// not the first one's.
const char kLightOfTheSecondVideo[] =
    "Input #0, matroska,webm, from 'file:C:\\Video\\due.mkv':\n"
    "  Duration: 00:00:02.00, start: 0.000000, bitrate: 2000 kb/s\n"
    "  Stream #0:0: Video: hevc (Main 10), yuv420p10le(tv, bt2020nc/bt2020/smpte2084), "
    "1920x1080, 25 fps, 25 tbr, 1k tbn (default)\n"
    "      Metadata:\n"
    "        title           : principale\n"
    "  Stream #0:1: Video: hevc (Main 10), yuv420p10le(tv, bt2020nc/bt2020/smpte2084), "
    "1920x1080, 25 fps, 25 tbr, 1k tbn\n"
    "      Side data:\n"
    "        Content Light Level Metadata, MaxCLL=4000, MaxFALL=400\n";

// Rows run from complete HDR descriptions to a failed probe and empty text, and the last two must
// give the same neutral facts as a file without video. The cover rows check that an attached
// picture is passed over: alone, its 90k tbr must give a rate of 0, and ahead of a real video it
// must not hide that video's PQ transfer or its 59.94.
TEST(ParsePictureFacts, ProbeTexts) {
  const struct {
    const char* label;
    const char* text;
    ColourTransfer transfer;
    // Matrix and primaries are the first and second names of the colour group, and the word
    // unknown counts as not stated. So bt709/unknown/unknown gives true and false, while
    // unknown/unknown/smpte2084 gives false twice and still yields PQ.
    bool matrixStated;
    bool primariesStated;
    // The base rate is expected where it is plausible beside the average: 29.98 fps with 30 tbr
    // gives 30, and interlaced video at 25 fps with 50 tbr gives 50. With 30 fps and 1k tbr, the
    // average of 30 is expected instead. A rate of 0 means none was found.
    double frameRate;
    // These two default to 0, so a row that leaves them out still asserts that no light level was
    // reported. They have to stay last in the struct for the shorter rows to remain valid.
    double maxCll = 0;
    double masteringPeak = 0;
  } cases[] = {
      {"HDR10", kHdr10, ColourTransfer::kPq, true, true, 23.98, 1000, 1000},
      {"bright film", kBrightFilm, ColourTransfer::kPq, true, true, 24, 3500, 4000},
      {"mastering display without its light", kMasteringWithoutLight, ColourTransfer::kPq, true,
       true, 25},
      {"light of the second video", kLightOfTheSecondVideo, ColourTransfer::kPq, true, true, 25},
      {"HLG", kHlg, ColourTransfer::kHlg, true, true, 50},
      {"phone Dolby Vision, HLG base", kPhoneDolbyVision, ColourTransfer::kHlg, true, true, 30},
      {"SDR", kSdr, ColourTransfer::kStandard, true, true, 25},
      {"untagged 1080i", kUntagged, ColourTransfer::kStandard, false, false, 50},
      {"no video", kNoVideo, ColourTransfer::kStandard, false, false, 0},
      {"cover first", kCoverFirst, ColourTransfer::kPq, true, true, 59.94},
      {"cover only", kCoverOnly, ColourTransfer::kStandard, false, false, 0},
      {"odd base rate", kOddBaseRate, ColourTransfer::kStandard, true, false, 30},
      {"PQ, its transfer alone", kPqTransferOnly, ColourTransfer::kPq, false, false, 25},
      {"4K at 120", kHighRate, ColourTransfer::kHlg, true, true, 120},
      {"probe failed", "file:C:\\x.mp4: No such file or directory\n", ColourTransfer::kStandard,
       false, false, 0},
      {"empty", "", ColourTransfer::kStandard, false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const PictureFacts facts = ParsePictureFacts(c.text);
    EXPECT_EQ(facts.transfer, c.transfer);
    EXPECT_EQ(facts.matrixStated, c.matrixStated);
    EXPECT_EQ(facts.primariesStated, c.primariesStated);
    // This comparison tolerates just a few units in the last place, so 23.98 must be converted
    // from its decimal text at full double precision.
    EXPECT_DOUBLE_EQ(facts.frameRate, c.frameRate);
    EXPECT_DOUBLE_EQ(facts.maxCll, c.maxCll);
    EXPECT_DOUBLE_EQ(facts.masteringPeak, c.masteringPeak);
  }
}

// Cut inside its side data, a description gives a light level whole or
// not at all: never "MaxCLL=350" of "MaxCLL=3500".
TEST(ParsePictureFacts, LightLevelCutAnywhere) {
  const std::string whole = kBrightFilm;
  // Starts at the side data, since no light level is written before it, and ends with the uncut
  // text. The loop depends on that phrase being in the sample: a failed find returns npos, which
  // is larger than any length, and the body would never run.
  for (size_t n = whole.find("Side data"); n <= whole.size(); ++n) {
    const PictureFacts facts = ParsePictureFacts(whole.substr(0, n));
    EXPECT_TRUE(facts.maxCll == 0 || facts.maxCll == 3500) << n;
    EXPECT_TRUE(facts.masteringPeak == 0 || facts.masteringPeak == 4000) << n;
  }
}

// A description cut anywhere (the probe keeps its first 64 KiB) never
// reads past its end, and what it gives is either nothing or the whole
// text's answer.
TEST(ParsePictureFacts, CutAnywhere) {
  const std::string whole = kPhoneDolbyVision;
  // Length 0 gives empty text and the last pass gives the whole description. A cut inside the
  // colour group may leave the transfer unread, hence kStandard is accepted next to kHlg, but a
  // half-read name must never turn into PQ.
  for (size_t n = 0; n <= whole.size(); ++n) {
    const PictureFacts facts = ParsePictureFacts(whole.substr(0, n));
    EXPECT_TRUE(facts.transfer == ColourTransfer::kStandard ||
                facts.transfer == ColourTransfer::kHlg)
        << n;
  }
}

// The first input has sound alone, and the text's one video stream, tagged PQ, belongs to input 1.
// A parser that searched the whole text for a video line would report PQ here instead of the
// standard transfer.
TEST(ParsePictureFacts, ASecondInputIsNotTheFirst) {
  const std::string text = std::string(kNoVideo) + "Input #1, mov, from 'b.mp4':\n" +
                           "  Stream #1:0: Video: hevc, yuv420p10le(tv, bt2020nc/bt2020/smpte2084)"
                           ", 1280x720, 25 fps, 25 tbr, 1k tbn\n";
  EXPECT_EQ(ParsePictureFacts(text).transfer, ColourTransfer::kStandard);
}

// Stream lines as FFmpeg 7.1 writes them for "ffmpeg -hide_banner -i".
std::string Described(const std::string& streams) {
  // Wraps stream lines in the header and closing line of a probe, so a row holds just what it
  // tests. Each stream line passed in needs its own newline, because the closing line is appended
  // directly. An empty argument gives a valid input without streams.
  return "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'file:C:\\Video\\clip.mp4':\n"
         "  Duration: 00:00:03.00, start: 0.000000, bitrate: 512 kb/s\n" +
         streams + "At least one output file must be specified\n";
}

// Known layout names become counts by adding their parts: 5.1 gives 6, 7.1 gives 8 and 2.1 gives
// 3, with a suffix such as (side) making no difference. An unnamed layout is read from a number
// followed by the word channels, as in "6 channels".
TEST(ParseSoundFacts, Table) {
  const struct {
    const char* label;
    std::string description;
    // 0 means the count is not known. The name 13.7 must give 0 and not a sum of 20, and a bare 6
    // or "6 channelsx" is refused too. The rate is read independently, so those rows still expect
    // 48000.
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
  // Partial numbers are the danger here: 48000 cut to 4800 must count as no rate, and 5.1 cut to 5
  // as no channel count.
  for (size_t n = 0; n <= whole.size(); ++n) {
    const SoundFacts facts = ParseSoundFacts(whole.substr(0, n));
    EXPECT_TRUE(facts.channels == 0 || facts.channels == 6) << n << ": " << facts.channels;
    EXPECT_TRUE(facts.sampleRate == 0 || facts.sampleRate == 48000)
        << n << ": " << facts.sampleRate;
  }
  // The loop would also pass if every cut gave zeros, so the uncut text is checked once more for
  // its real values.
  EXPECT_EQ(ParseSoundFacts(whole).channels, 6);
  EXPECT_EQ(ParseSoundFacts(whole).sampleRate, 48000);
}

// What FFmpeg 5.1 writes for `ffmpeg -hide_banner -i clip.mp4` (shortened).
const char kDescription[] =
    "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'C:\\Video\\clip.mp4':\n"
    "  Metadata:\n"
    "    major_brand     : isom\n"
    "    title           : Duration: 99:00:00.00 in the title\n"
    "    encoder         : Lavf59.27.100\n"
    "  Duration: 00:00:10.02, start: 0.000000, bitrate: 1081 kb/s\n"
    "  Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), yuv420p, 1280x720\n"
    "  Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, mono\n"
    "At least one output file must be specified\n";

// Clock text becomes hundredths of a second: 01:02:03.04 is 3723 seconds, so 372300 + 4 = 372304.
// A single fraction digit counts as tenths (.5 gives 50) and further digits are dropped, not
// rounded (.999 gives 99). The sign covers the whole value, even when the hours are zero. Hours
// may run past two digits, but ten are refused, as are minutes or seconds of 60 and above, a
// one-digit minute field and a dot with no digit after it.
TEST(ParseClock, Table) {
  const struct {
    const char* text;
    bool ok;
    int64_t centiseconds;
  } cases[] = {
      {"00:00:00.00", true, 0},
      {"00:00:10.02", true, 1002},
      {"01:02:03.04", true, 372304},
      {"123:00:00.00", true, 123LL * 3600 * 100},
      {"00:00:01.5", true, 150},
      {"00:00:01.999", true, 199},
      {"00:00:07", true, 700},
      {"-00:00:00.05", true, -5},
      {"N/A", false, 0},
      {"", false, 0},
      {"00:0:00.00", false, 0},
      {"00:00:60.00", false, 0},
      {"00:61:00.00", false, 0},
      {"00:00:01.", false, 0},
      {"1234567890:00:00.00", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts at a value no row expects, so a call that reports success without storing a result is
    // caught.
    int64_t value = -123;
    ASSERT_EQ(ParseClock(c.text, 0, value), c.ok);
    // After a refusal the output value is left unchecked, so callers get no promise here about
    // what it holds.
    if (c.ok) {
      EXPECT_EQ(value, c.centiseconds);
    }
  }
  // Offset 5 skips "time=", and the text after the clock must not spoil the reading: parsing ends
  // at the space.
  int64_t value = 0;
  EXPECT_TRUE(ParseClock("time=00:00:02.00 bitrate", 5, value));
  EXPECT_EQ(value, 200);
}

// A duration counts when it stands on its own line after the Input #0 header and before any Input
// #1. The title row shows why finding the word is not enough: its 99 hours come earlier in the
// text, yet the answer is the 1002 of the real line.
TEST(ParseDuration, Table) {
  const struct {
    const char* label;
    std::string description;
    // A stated length of zero is expected as kUnknownTime, the same as N/A, a missing line or a
    // clock cut short at "00:0", so callers have one value to test for.
    int64_t duration;
  } cases[] = {
      {"the probe's output, a title that says Duration too", kDescription, 1002},
      {"carriage returns", "Input #0, avi, from 'a.avi':\r\n  Duration: 01:00:00.50, start: 0\r\n",
       360050},
      {"a stream with no duration", "Input #0, mpegts, from 'x':\n  Duration: N/A, bitrate: N/A\n",
       kUnknownTime},
      {"zero", "Input #0, wav, from 'x':\n  Duration: 00:00:00.00, bitrate: 1411 kb/s\n",
       kUnknownTime},
      {"not a media file", "C:\\x.mp4: Invalid data found when processing input\n", kUnknownTime},
      {"nothing", "", kUnknownTime},
      {"a Duration line before the input", "  Duration: 00:00:05.00\nInput #0, wav, from 'x':\n",
       kUnknownTime},
      {"the first input's only",
       "Input #0, wav, from 'a':\n  Duration: 00:00:05.00, bitrate: 1\nInput #1, wav, from 'b':\n"
       "  Duration: 00:00:09.00, bitrate: 1\n",
       500},
      {"cut off mid-line", "Input #0, wav, from 'x':\n  Duration: 00:0", kUnknownTime},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ParseDuration(c.description), c.duration);
  }
}

}  // namespace
