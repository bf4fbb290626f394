#include "ffmpeg_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// The picture's box (FitBox) and the tone map's peak (ContentPeak).
constexpr long kLevel52MacroblocksPerSecond = 2073600;
// Above this a stated rate is a clock's tick ("90k tbr"), not pictures.
constexpr double kHighestPictureRate = 1000;
constexpr double kSdrWhite = 203;
constexpr double kNominalPeak = 1000;
constexpr double kPqCeiling = 10000;

// The output's kind (OutputKindOf): the extensions whose container the
// shipped converter writes with the line's H.264 and MP3 (each is converted
// in its tests). Left out, since their containers refuse one of the two:
// .webm, .ogg, .wav, .m4a, .m4v, .3gp and the other sound-only and
// picture-only formats.
constexpr const wchar_t* kVideoExtensions[] = {
    L"mp4", L"mov", L"mkv",  L"avi", L"flv", L"wmv", L"asf",
    L"ts",  L"mts", L"m2ts", L"mpg", L"vob", L"nut",
};
constexpr wchar_t kSoundExtension[] = L"mp3";

wchar_t AsciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; }

bool SameAsciiText(const std::wstring& a, const wchar_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != L'\0'; ++i)
    if (AsciiLower(a[i]) != b[i]) return false;
  return i == a.size() && b[i] == L'\0';
}

// Quotes one path so that the Windows command-line rules give it back as one
// argument, unchanged: backslashes before a quote (or before the closing
// quote) are doubled and the quote is escaped. An ordinary path is only
// wrapped in quotes.
std::wstring EscapePathForCmd(const std::wstring& path) {
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : path) {
    if (c == L'\\') {
      ++backslashes;
    } else if (c == L'"') {
      quoted.append(backslashes + 1, L'\\');
      backslashes = 0;
    } else {
      backslashes = 0;
    }
    quoted += c;
  }
  quoted.append(backslashes, L'\\');
  quoted += L'"';
  return quoted;
}

// The tone map's peak in units of SDR white, 1.75 times the content's
// peak, with 4 significant digits: 8.621 for 1000 cd/m2.
std::wstring CurvePeakText(const PictureFacts& picture) {
  char text[32];
  const std::to_chars_result r = std::to_chars(
      text, text + sizeof text, 1.75 * ContentPeak(picture) / 203, std::chars_format::general, 4);
  return std::wstring(text, r.ptr);
}

// Frames flagged interlaced become one picture each (the frame times stay
// those of the source); progressive frames pass untouched. A picture larger
// than the box shrinks into it, turned like the picture, its shape kept
// (the pixel aspect follows the rounding). Full-range (JPEG) pictures come
// to TV range, which every player takes; FFmpeg 7 would keep them full.
std::wstring VideoFilter(const PictureFacts& picture) {
  const PictureBox box = FitBox(picture.frameRate);
  const std::wstring longSide = std::to_wstring(box.longSide);
  const std::wstring shortSide = std::to_wstring(box.shortSide);
  std::wstring filter =
      L"bwdif=mode=send_frame:deint=interlaced,crop=trunc(iw/2)*2:trunc(ih/2)*2:0:0,"
      L"scale=w='min(iw,if(gt(ih,iw)," +
      shortSide + L"," + longSide + L"))':h='min(ih,if(gt(ih,iw)," + longSide + L"," + shortSide +
      L"))':force_original_aspect_ratio=decrease:force_divisible_by=2:out_range=tv,";
  // HDR is mapped to BT.709 in linear light with SDR white (203 cd/m2) at
  // 1.0, by BT.2390's curve: below its knee the picture passes, above it
  // the highlights roll off in PQ space. The curve flattens out at its peak, so it is put
  // above the content's (1.75 times): the brightest lights stay apart.
  // The display it maps to ends at 0.9 and starts at 0.0001, so that eq's
  // contrast below keeps the peak at video white (235) and the deepest
  // shadows above video black (16). The HDR display's description goes
  // with it: the picture is SDR now. HDR that does not say its matrix or
  // primaries has BT.2020's.
  if (picture.transfer != ColourTransfer::kStandard)
    filter += std::wstring(L"zscale=tin=") +
              (picture.transfer == ColourTransfer::kPq ? L"smpte2084" : L"arib-std-b67") +
              (picture.matrixStated ? L"" : L":min=bt2020nc") +
              (picture.primariesStated ? L"" : L":pin=bt2020:p=bt2020") +
              L":t=linear:npl=203,format=gbrpf32le,zscale=p=bt709,"
              L"tonemap=tonemap=bt2390:desat=0:npl=203:peak=" +
              CurvePeakText(picture) +
              L":dst_peak=0.9:dst_black=0.0001,"
              L"zscale=t=bt709:m=bt709:r=tv,format=yuv420p,"
              L"sidedata=mode=delete:type=MASTERING_DISPLAY_METADATA,"
              L"sidedata=mode=delete:type=CONTENT_LIGHT_LEVEL,";
  // Contrast and saturation apart: eq's saturation moves neutral grey off
  // its chroma centre, hue's does not.
  return filter + L"hqdn3d=2:1:2:2,cas=0.6,eq=contrast=1.1,hue=s=1.15,format=yuv420p";
}

// The sound starts where the input's does, at the rate MP3 in MP4 takes
// nearest to its own; the probe's rate makes it one, for FFmpeg picks the
// nearest from a list only where no other step stands between. Surround
// comes down to stereo before anything else, so that the limiter sees what
// is heard. Stereo is shifted as mid and side: what is in the middle (a
// voice, a bass) lies in the mid alone and comes back the same in both
// channels, where two channels shifted apart drift out of phase; Rubber
// Band's own mid and side mode detunes a held low note by some cents.
// Rubber Band resamples after the shift, whichever way it goes: resampling
// first, its quicker way up, loses time (0.1 ms a second at +3). The
// limiter keeps the peaks below -3 dBFS, where the decoded MP3's stay below
// -1 dBTP; sound below that passes untouched (no level correction), its own
// delay taken back.
std::wstring AudioFilter(const ConversionRequest& request) {
  const int rate = Mp3RateFor(request.sound.sampleRate);
  const bool stereo = request.sound.channels >= 2;
  return L"aresample=async=1:first_pts=0,aformat=sample_rates=" +
         (rate > 0 ? std::to_wstring(rate) : L"48000|44100|32000|24000|22050|16000") +
         (request.sound.channels > 2 ? L":channel_layouts=stereo" : L"") +
         (stereo ? L",pan=stereo|c0=0.5*c0+0.5*c1|c1=0.5*c0-0.5*c1" : L"") + L",rubberband=pitch=" +
         PitchRatioText(request.pitch) + L":tempo=1:pitchq=consistency" +
         (stereo ? L",pan=stereo|c0=c0+c1|c1=c0-c1" : L"") +
         L",alimiter=limit=-3dB:level=0:latency=1";
}

}  // namespace

std::wstring PitchRatioText(int32_t shift) {
  const double ratio = std::pow(2.0, static_cast<double>(shift) / 12.0);
  // to_chars is locale-free and writes two-digit exponents everywhere, as the
  // classic "%g" does; the printf family does not on every runtime.
  char text[32];
  const std::to_chars_result r =
      std::to_chars(text, text + sizeof text, ratio, std::chars_format::general, 6);
  return std::wstring(text, r.ptr);
}

std::wstring BuildFFmpegCommandLine(const ConversionRequest& request) {
  // "file:" makes FFmpeg read each path as a plain file, never as a protocol
  // ("http:", "concat:") or an option. No tags and no chapters: chapters
  // would come without their titles, and every reader of such an MP4 warns
  // of a chapter track it cannot find.
  const std::wstring head =
      L"ffmpeg.exe -y -v error -stats -i " + EscapePathForCmd(L"file:" + request.inputPath) + L" ";
  const std::wstring audio = L"-af \"" + AudioFilter(request) + L"\" ";
  const std::wstring tail = L"-c:a libmp3lame -q:a 4 -map_chapters -1 -map_metadata -1 " +
                            EscapePathForCmd(L"file:" + request.outputPath);
  // An MP3 is the first audio track alone: no picture, no cover; a video
  // without sound fails rather than give an empty file.
  if (OutputKindOf(request.outputPath) == OutputKind::kSoundOnly)
    return head + L"-vn -map 0:a:0 " + audio + tail;
  // The first picture stream that is no cover, the first audio track. The
  // picture keeps its even size, 8-bit 4:2:0 and the source's frame times;
  // a mapped HDR picture is labelled BT.709.
  const bool mapped = request.picture.transfer != ColourTransfer::kStandard;
  return head + L"-map 0:V:0? -map 0:a:0? " + audio + L"-vf \"" + VideoFilter(request.picture) +
         L"\" " + (mapped ? L"-color_primaries bt709 -color_trc bt709 -colorspace bt709 " : L"") +
         L"-fps_mode passthrough -enc_time_base:v demux " +
         L"-vcodec libx264 -preset ultrafast -tune stillimage -crf 27 -g 500 -bf 0 " + tail;
}

std::wstring BuildProbeCommandLine(const std::wstring& inputPath) {
  return L"ffmpeg.exe -hide_banner -i " + EscapePathForCmd(L"file:" + inputPath);
}

OutputKind OutputKindOf(const std::wstring& outputPath) {
  // Windows drops a name's trailing blanks and dots, so the converter is
  // given the name without them.
  const size_t kept = outputPath.find_last_not_of(L" .");
  const std::wstring path = outputPath.substr(0, kept == std::wstring::npos ? 0 : kept + 1);
  // FFmpeg looks for the last "." in the whole path, not in its file name:
  // "C:\a.mp4\b" has the extension "mp4\b", which no container has.
  const size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos) return OutputKind::kUnwritable;
  const std::wstring extension = path.substr(dot + 1);
  if (SameAsciiText(extension, kSoundExtension)) return OutputKind::kSoundOnly;
  for (const wchar_t* video : kVideoExtensions)
    if (SameAsciiText(extension, video)) return OutputKind::kVideo;
  return OutputKind::kUnwritable;
}

double ContentPeak(const PictureFacts& picture) {
  if (picture.transfer != ColourTransfer::kPq) return kNominalPeak;
  for (double stated : {picture.maxCll, picture.masteringPeak})
    if (stated >= kSdrWhite) return std::min(stated, kPqCeiling);
  return kNominalPeak;
}

PictureBox FitBox(double frameRate) {
  // 16 by 16 macroblocks; a side that is not a multiple of 16 takes a
  // whole block more.
  PictureBox box;
  for (int blocks = 3840 / 16; blocks > 1; --blocks) {
    box.longSide = blocks * 16;
    box.shortSide = box.longSide * 9 / 16 / 2 * 2;
    const long perFrame = static_cast<long>(blocks) * ((box.shortSide + 15) / 16);
    if (frameRate <= 0 || frameRate > kHighestPictureRate ||
        perFrame * frameRate <= kLevel52MacroblocksPerSecond)
      break;
  }
  return box;
}

int Mp3RateFor(int sampleRate) {
  if (sampleRate <= 0) return 0;
  int best = 0;
  for (int rate : {48000, 44100, 32000, 24000, 22050, 16000}) {
    const long distance = std::labs(static_cast<long>(rate) - sampleRate);
    if (best == 0 || distance < std::labs(static_cast<long>(best) - sampleRate)) best = rate;
  }
  return best;
}
