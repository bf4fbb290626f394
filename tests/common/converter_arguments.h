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
          r.inputPath,
          L"-af",
          L"rubberband=pitch=" + PitchRatioText(r.pitch) + L":tempo=1,adelay=30:all=1",
          L"-vf",
          L"hqdn3d=2:1:2:2,cas=0.6,eq=contrast=1.1:saturation=1.15",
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
          r.outputPath};
}
