#include "command_line.h"

#include <charconv>
#include <cmath>

namespace {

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
  // ("http:", "concat:") or an option. The first picture stream that is no
  // cover, the first audio track. The audio starts where the input's does,
  // at a rate MP3 in MP4 takes; the picture keeps its even size, 8-bit 4:2:0
  // and the source's frame times.
  return L"ffmpeg.exe -y -v error -stats -i " + EscapePathForCmd(L"file:" + request.inputPath) +
         L" " + L"-map 0:V:0? -map 0:a:0? " +
         L"-af \"aresample=async=1:first_pts=0,aformat=sample_rates=48000|44100|32000|24000|"
         L"22050|16000,rubberband=pitch=" +
         PitchRatioText(request.pitch) + L":tempo=1\" " +
         L"-vf \"crop=trunc(iw/2)*2:trunc(ih/2)*2:0:0,hqdn3d=2:1:2:2,cas=0.6,"
         L"eq=contrast=1.1:saturation=1.15,format=yuv420p\" " +
         L"-fps_mode passthrough -enc_time_base:v -1 " +
         L"-vcodec libx264 -preset ultrafast -tune stillimage -crf 27 -g 500 -bf 0 " +
         L"-c:a libmp3lame -q:a 4 -map_metadata -1 " +
         EscapePathForCmd(L"file:" + request.outputPath);
}

std::wstring BuildProbeCommandLine(const std::wstring& inputPath) {
  return L"ffmpeg.exe -hide_banner -i " + EscapePathForCmd(L"file:" + inputPath);
}
