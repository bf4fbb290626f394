// The arguments the converter must receive for a request, whatever its paths
// hold: what splitting the command line by the Windows rules must give back.
#pragma once

#include <string>
#include <vector>

#include "command_line.h"

inline std::vector<std::wstring> ExpectedConverterArguments(const ConversionRequest& r) {
  return {L"ffmpeg.exe",
          L"-y",
          L"-v",
          L"error",
          L"-stats",
          L"-i",
          L"file:" + r.inputPath,
          L"-map",
          L"0:V:0?",
          L"-map",
          L"0:a:0?",
          L"-af",
          L"aresample=async=1:first_pts=0,aformat=sample_rates=48000|44100|32000|24000|22050|16000,"
          L"rubberband=pitch=" +
              PitchRatioText(r.pitch) + L":tempo=1",
          L"-vf",
          L"crop=trunc(iw/2)*2:trunc(ih/2)*2:0:0,hqdn3d=2:1:2:2,cas=0.6,eq=contrast=1.1:"
          L"saturation=1.15,format=yuv420p",
          L"-fps_mode",
          L"passthrough",
          L"-enc_time_base:v",
          L"-1",
          L"-vcodec",
          L"libx264",
          L"-preset",
          L"ultrafast",
          L"-tune",
          L"stillimage",
          L"-crf",
          L"27",
          L"-g",
          L"500",
          L"-bf",
          L"0",
          L"-c:a",
          L"libmp3lame",
          L"-q:a",
          L"4",
          L"-map_metadata",
          L"-1",
          L"file:" + r.outputPath};
}
