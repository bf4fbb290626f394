#include "ffmpeg_line.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale>
#include <stdexcept>
#include <string>
#include <vector>

#include "converter_line.h"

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

const std::wstring kTemplate = kConverterLineTemplate;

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
    {L"worked example", L"D:\\Musica\\Concerto live.mp4", L"D:\\Musica\\Concerto live_pitch_-3.mp4",
     -3},
    {L"empty output", L"C:\\v.mp4", L"", -12},
    {L"accents", L"C:\\Canzoni\\Perch\u00e8 s\u00ec \u00e0 \u00f1.mkv", L"E:\\\u00c9t\u00e9.mkv",
     7},
    {L"non-BMP and CJK", L"C:\\\U0001F3B5 \u6b4c.mp4", L"C:\\\U0001F3B5 \u6b4c_pitch_-99.mp4", -99},
    {L"forward slashes and case", L"c:/Video/MiXeD.MP4", L"C:/VIDEO/out.Mp4", 24},
    {L"long-path prefix kept", L"\\\\?\\C:\\a b\\c.avi", L"\\\\?\\UNC\\srv\\share\\d.avi", -160},
    {L"UNC, backslash inside", L"\\\\server\\share\\x\\y.wmv", L"\\\\server\\share\\y z.wmv", 240},
    {L"259 characters each", kLongPath, kLongPath, 239},
    {L"shell metacharacters", L"C:\\a & b ^ %PATH% (1).mp4", L"C:\\a | b > c.mp4", -159},
    {L"placeholder-like names", L"C:\\{output}.mp4", L"C:\\{input} {ratio}.mp4", 1},
    {L"tab inside", L"C:\\a\tb.mp4", L"C:\\c\td.mp4", 5},
};

void ReplaceOnce(std::wstring& text, const std::wstring& from, const std::wstring& to) {
  const size_t at = text.find(from);
  ASSERT_NE(at, std::wstring::npos) << "placeholder missing";
  text.replace(at, from.size(), to);
}

// The template with a request's texts put in.
std::wstring Filled(std::wstring line, const PlainRequest& r) {
  // Last placeholder first, so that text already put in for one is never
  // mistaken for an earlier placeholder.
  ReplaceOnce(line, L"{output}", r.output);
  ReplaceOnce(line, L"{ratio}", PitchRatioText(r.pitch));
  ReplaceOnce(line, L"{input}", r.input);
  return line;
}

// The text between the two quotes of the -vf option.
std::wstring VideoFilterOf(const std::wstring& line) {
  const size_t start = line.find(L"-vf \"");
  if (start == std::wstring::npos) return L"";
  const size_t end = line.find(L'"', start + 5);
  return line.substr(start + 5, end - start - 5);
}

TEST(BuildFFmpegCommandLine, MatchesTemplateLine) {
  for (const auto& r : kPlainRequests) {
    SCOPED_TRACE(r.label);
    EXPECT_EQ(BuildFFmpegCommandLine({r.input, r.output, r.pitch}), Filled(kTemplate, r));
  }
}

// What the picture needs changes the -vf option, and labels a mapped HDR
// picture; nothing else. The box's sides come from FitBox (tested below).
TEST(BuildFFmpegCommandLine, PictureVariants) {
  const std::wstring sdr4k =
      L"bwdif=mode=send_frame:deint=interlaced,crop=trunc(iw/2)*2:trunc(ih/2)*2:0:0,"
      L"scale=w='min(iw,if(gt(ih,iw),2160,3840))':h='min(ih,if(gt(ih,iw),3840,2160))':"
      L"force_original_aspect_ratio=decrease:force_divisible_by=2:out_range=tv,"
      L"hqdn3d=2:1:2:2,cas=0.6,eq=contrast=1.1,hue=s=1.15,format=yuv420p";
  const std::wstring sdr120 =
      L"bwdif=mode=send_frame:deint=interlaced,crop=trunc(iw/2)*2:trunc(ih/2)*2:0:0,"
      L"scale=w='min(iw,if(gt(ih,iw),1566,2784))':h='min(ih,if(gt(ih,iw),2784,1566))':"
      L"force_original_aspect_ratio=decrease:force_divisible_by=2:out_range=tv,"
      L"hqdn3d=2:1:2:2,cas=0.6,eq=contrast=1.1,hue=s=1.15,format=yuv420p";
  const std::wstring pq =
      L"bwdif=mode=send_frame:deint=interlaced,crop=trunc(iw/2)*2:trunc(ih/2)*2:0:0,"
      L"scale=w='min(iw,if(gt(ih,iw),2160,3840))':h='min(ih,if(gt(ih,iw),3840,2160))':"
      L"force_original_aspect_ratio=decrease:force_divisible_by=2:out_range=tv,"
      L"zscale=tin=smpte2084:t=linear:npl=203,format=gbrpf32le,zscale=p=bt709,"
      L"tonemap=tonemap=bt2390:desat=0:npl=203:peak=8.621:dst_peak=0.9:dst_black=0.0001,"
      L"zscale=t=bt709:m=bt709:r=tv,"
      L"format=yuv420p,sidedata=mode=delete:type=MASTERING_DISPLAY_METADATA,"
      L"sidedata=mode=delete:type=CONTENT_LIGHT_LEVEL,hqdn3d=2:1:2:2,cas=0.6,eq=contrast=1.1,hue=s="
      L"1.15,format=yuv420p";
  std::wstring pqBare = pq;
  ReplaceOnce(pqBare, L"tin=smpte2084:", L"tin=smpte2084:min=bt2020nc:pin=bt2020:p=bt2020:");
  const std::wstring hlg120 =
      L"bwdif=mode=send_frame:deint=interlaced,crop=trunc(iw/2)*2:trunc(ih/2)*2:0:0,"
      L"scale=w='min(iw,if(gt(ih,iw),1566,2784))':h='min(ih,if(gt(ih,iw),2784,1566))':"
      L"force_original_aspect_ratio=decrease:force_divisible_by=2:out_range=tv,"
      L"zscale=tin=arib-std-b67:t=linear:npl=203,format=gbrpf32le,zscale=p=bt709,"
      L"tonemap=tonemap=bt2390:desat=0:npl=203:peak=8.621:dst_peak=0.9:dst_black=0.0001,"
      L"zscale=t=bt709:m=bt709:r=tv,"
      L"format=yuv420p,sidedata=mode=delete:type=MASTERING_DISPLAY_METADATA,"
      L"sidedata=mode=delete:type=CONTENT_LIGHT_LEVEL,hqdn3d=2:1:2:2,cas=0.6,eq=contrast=1.1,hue=s="
      L"1.15,format=yuv420p";
  // The curve's peak is 1.75 times the content's, in units of SDR white
  // (203 cd/m2): 1.75 * 4000 / 203 for a MaxCLL of 4000.
  std::wstring pq4000 = pq;
  ReplaceOnce(pq4000, L":peak=8.621:", L":peak=34.48:");
  std::wstring pqCeiling = pq;
  ReplaceOnce(pqCeiling, L":peak=8.621:", L":peak=86.21:");
  const wchar_t* const labels = L"-color_primaries bt709 -color_trc bt709 -colorspace bt709 ";
  const struct {
    const wchar_t* label;
    PictureFacts picture;
    const std::wstring& filter;
    bool labelled;
  } cases[] = {
      {L"SDR, rate unknown", {ColourTransfer::kStandard, true, true, 0}, sdr4k, false},
      {L"SDR 25 fps", {ColourTransfer::kStandard, true, true, 25}, sdr4k, false},
      {L"SDR untagged", {ColourTransfer::kStandard, false, false, 25}, sdr4k, false},
      {L"SDR 64 fps", {ColourTransfer::kStandard, true, true, 64}, sdr4k, false},
      {L"SDR 120 fps", {ColourTransfer::kStandard, true, true, 120}, sdr120, false},
      {L"PQ", {ColourTransfer::kPq, true, true, 23.98}, pq, true},
      {L"PQ, only its transfer stated", {ColourTransfer::kPq, false, false, 25}, pqBare, true},
      {L"HLG 120 fps", {ColourTransfer::kHlg, true, true, 120}, hlg120, true},
      {L"PQ, MaxCLL 4000", {ColourTransfer::kPq, true, true, 23.98, 4000, 1000}, pq4000, true},
      {L"PQ, mastered on 4000", {ColourTransfer::kPq, true, true, 23.98, 0, 4000}, pq4000, true},
      {L"PQ, MaxCLL past PQ's end",
       {ColourTransfer::kPq, true, true, 23.98, 65535, 0},
       pqCeiling,
       true},
  };
  const PlainRequest& r = kPlainRequests[0];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ConversionRequest request{r.input, r.output, r.pitch};
    request.picture = c.picture;
    std::wstring expected = Filled(kTemplate, r);
    const std::wstring standard = VideoFilterOf(expected);
    ReplaceOnce(expected, standard, c.filter);
    if (c.labelled) ReplaceOnce(expected, L"-fps_mode ", std::wstring(labels) + L"-fps_mode ");
    EXPECT_EQ(BuildFFmpegCommandLine(request), expected);
  }
  // The plain line is the one every other test of the line expects.
  EXPECT_EQ(VideoFilterOf(kTemplate), sdr4k);
}

// Surround comes down to stereo before the shifter and the limiter; stereo
// is shifted as mid and side; mono and a sound the probe could not read
// keep the plain audio chain. A rate the probe read becomes the one rate
// MP3 in MP4 takes nearest to it.
TEST(BuildFFmpegCommandLine, SoundVariants) {
  const std::wstring plain =
      L"aresample=async=1:first_pts=0,aformat=sample_rates=48000|44100|32000|24000|22050|16000,"
      L"rubberband=pitch=1.18921:tempo=1:pitchq=consistency,"
      L"alimiter=limit=-3dB:level=0:latency=1";
  auto with = [&plain](const wchar_t* rates, bool folded, bool midSide) {
    std::wstring filter = plain;
    ReplaceOnce(filter, L"48000|44100|32000|24000|22050|16000,",
                std::wstring(rates) + (folded ? L":channel_layouts=stereo," : L","));
    if (midSide) {
      ReplaceOnce(filter, L",rubberband=",
                  L",pan=stereo|c0=0.5*c0+0.5*c1|c1=0.5*c0-0.5*c1,rubberband=");
      ReplaceOnce(filter, L",alimiter=", L",pan=stereo|c0=c0+c1|c1=c0-c1,alimiter=");
    }
    return filter;
  };
  const wchar_t* const list = L"48000|44100|32000|24000|22050|16000";
  const struct {
    SoundFacts sound;
    std::wstring filter;
  } cases[] = {
      {{0, 0}, plain},
      {{1, 0}, plain},
      {{2, 0}, with(list, false, true)},
      {{3, 0}, with(list, true, true)},
      {{6, 0}, with(list, true, true)},
      {{24, 0}, with(list, true, true)},
      {{2, 44100}, with(L"44100", false, true)},
      {{1, 8000}, with(L"16000", false, false)},
      {{6, 96000}, with(L"48000", true, true)},
      {{0, 11025}, with(L"16000", false, false)},
  };
  for (const auto& c : cases) {
    ConversionRequest request{L"C:\\in.mkv", L"C:\\out.mp4", 3};
    request.sound = c.sound;
    const std::wstring line = BuildFFmpegCommandLine(request);
    const size_t start = line.find(L"-af \"") + 5;
    EXPECT_EQ(line.substr(start, line.find(L'"', start) - start), c.filter)
        << c.sound.channels << " " << c.sound.sampleRate;
    // Nothing else of the line changes.
    std::wstring rest = line;
    ReplaceOnce(rest, c.filter, plain);
    EXPECT_EQ(rest, BuildFFmpegCommandLine({L"C:\\in.mkv", L"C:\\out.mp4", 3}));
  }
}

// The text between the two quotes of the -af option.
std::wstring AudioFilterOf(const std::wstring& line) {
  const size_t start = line.find(L"-af \"");
  if (start == std::wstring::npos) return L"";
  const size_t end = line.find(L'"', start + 5);
  return line.substr(start + 5, end - start - 5);
}

// An MP3 output gets the sound alone, whatever the picture is: the first
// audio track only, through the very audio chain and encoder of the video
// line.
TEST(BuildFFmpegCommandLine, Mp3OutputGetsTheSoundAlone) {
  const std::wstring sound = kConverterSoundLineTemplate;
  const PlainRequest requests[] = {
      {L"worked example", L"D:\\Musica\\Concerto live.mp4", L"D:\\Musica\\Concerto live.mp3", -3},
      {L"upper case", L"C:\\v.mkv", L"C:\\V\\SONG.MP3", 12},
      {L"accents", L"C:\\Perch\u00e8.mov", L"C:\\\u00c9t\u00e9 live.Mp3", 7},
      {L"video name before", L"C:\\a.mp4", L"C:\\a.mp4.mp3", -160},
  };
  const PictureFacts pictures[] = {{ColourTransfer::kStandard, true, true, 0},
                                   {ColourTransfer::kPq, false, false, 120}};
  for (const auto& r : requests) {
    for (const PictureFacts& picture : pictures) {
      SCOPED_TRACE(r.label);
      ConversionRequest request{r.input, r.output, r.pitch};
      request.picture = picture;
      const std::wstring expected = Filled(sound, r);
      const std::wstring line = BuildFFmpegCommandLine(request);
      EXPECT_EQ(line, expected);
      EXPECT_EQ(line.find(L"-vf"), std::wstring::npos);
      EXPECT_EQ(line.find(L"libx264"), std::wstring::npos);
      // One audio chain for both lines.
      const std::wstring video = BuildFFmpegCommandLine({r.input, L"C:\\o.mp4", r.pitch});
      EXPECT_EQ(AudioFilterOf(line), AudioFilterOf(video));
      EXPECT_NE(AudioFilterOf(line), L"");
      const std::wstring mp3 = L" -c:a ";
      EXPECT_EQ(line.substr(line.find(mp3), line.rfind(L" \"file:") - line.find(mp3)),
                video.substr(video.find(mp3), video.rfind(L" \"file:") - video.find(mp3)));
    }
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
    const std::wstring lead = kTemplate.substr(0, kTemplate.find(L"\"file:{input}\""));
    const std::wstring head = lead + quoted + L" -map ";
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

TEST(BuildProbeCommandLine, TheInputAloneQuotedAsTheConversionQuotesIt) {
  EXPECT_EQ(BuildProbeCommandLine(L"C:\\Video\\clip \u00e8.mp4"),
            L"ffmpeg.exe -hide_banner -i \"file:C:\\Video\\clip \u00e8.mp4\"");
  EXPECT_EQ(BuildProbeCommandLine(L"C:\\a\\\"b\\"),
            L"ffmpeg.exe -hide_banner -i \"file:C:\\a\\\\\\\"b\\\\\"");
  // The same text as the conversion's input argument.
  const std::wstring input = L"C:\\a\\\"b\\c\\";
  const std::wstring conversion = BuildFFmpegCommandLine({input, L"o.mp4", 1});
  const std::wstring probe = BuildProbeCommandLine(input);
  const std::wstring argument = probe.substr(probe.find(L" -i ") + 4);
  EXPECT_NE(conversion.find(L" -i " + argument + L" "), std::wstring::npos);
}

TEST(ContentPeak, ChoiceOfPeak) {
  const struct {
    const char* label;
    ColourTransfer transfer;
    double maxCll;
    double masteringPeak;
    double peak;
  } cases[] = {
      {"PQ, both stated: the content's own", ColourTransfer::kPq, 3500, 4000, 3500},
      {"PQ, mastering display only", ColourTransfer::kPq, 0, 4000, 4000},
      {"PQ, nothing stated", ColourTransfer::kPq, 0, 0, 1000},
      {"PQ, MaxCLL below SDR white", ColourTransfer::kPq, 100, 0, 1000},
      {"PQ, MaxCLL below SDR white, mastering stated", ColourTransfer::kPq, 100, 600, 600},
      {"PQ, at SDR white", ColourTransfer::kPq, 203, 0, 203},
      {"PQ, past PQ's end", ColourTransfer::kPq, 20000, 0, 10000},
      {"HLG: its nominal peak whatever is stated", ColourTransfer::kHlg, 4000, 4000, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    PictureFacts facts;
    facts.transfer = c.transfer;
    facts.maxCll = c.maxCll;
    facts.masteringPeak = c.masteringPeak;
    EXPECT_DOUBLE_EQ(ContentPeak(facts), c.peak);
  }
}

// Macroblocks of 16x16 pixels, as H.264 counts them.
long Macroblocks(int side) { return (side + 15) / 16; }

TEST(FitBox, LargestBoxWithinLevel52) {
  // Measured with x264 (ultrafast): 3840x2160 takes level 5.1 at 30 fps,
  // 5.2 at 60 and 6.0 at 120.
  EXPECT_EQ(FitBox(0).longSide, 3840);
  EXPECT_EQ(FitBox(0).shortSide, 2160);
  for (double rate : {23.976, 25.0, 30.0, 50.0, 60.0, 64.0, 1000.5, 90000.0}) {
    EXPECT_EQ(FitBox(rate).longSide, 3840) << rate;
    EXPECT_EQ(FitBox(rate).shortSide, 2160) << rate;
  }
  for (double rate : {64.1, 90.0, 119.88, 120.0, 240.0, 960.0, 1000.0}) {
    SCOPED_TRACE(rate);
    const PictureBox box = FitBox(rate);
    EXPECT_LT(box.longSide, 3840);
    EXPECT_EQ(box.shortSide % 2, 0);
    EXPECT_NEAR(static_cast<double>(box.longSide) / box.shortSide, 16.0 / 9, 0.01);
    EXPECT_LE(Macroblocks(box.longSide) * Macroblocks(box.shortSide) * rate, 2073600.0);
    // A block wider would be too much.
    const int wider = box.longSide + 16;
    EXPECT_GT(Macroblocks(wider) * Macroblocks(wider * 9 / 16 / 2 * 2) * rate, 2073600.0);
  }
  EXPECT_EQ(FitBox(120).longSide, 2784);
  EXPECT_EQ(FitBox(120).shortSide, 1566);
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
