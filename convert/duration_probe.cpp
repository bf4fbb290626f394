#include "duration_probe.h"

#include <algorithm>

#include "command_line.h"
#include "converter_process.h"
#include "progress_rules.h"

namespace {

// The description is at the start of the probe's output; a file with many
// streams and chapters may write a lot after it.
constexpr size_t kDescriptionBytes = size_t{64} * 1024;

}  // namespace

int64_t ProbeDuration(const std::wstring& converter, const std::wstring& inputPath,
                      const std::wstring& currentDir, PictureFacts& picture, SoundFacts& sound) {
  std::string head;
  ConverterWatch watch;
  watch.onOutput = [&head](const char* data, size_t size) {
    if (head.size() < kDescriptionBytes)
      head.append(data, std::min(size, kDescriptionBytes - head.size()));
  };
  watch.timeLimitMs = kProbeLimitMs;
  std::string tail;
  // Its result is of no interest: FFmpeg ends with 1 when no output is named.
  RunConverter(converter, BuildProbeCommandLine(inputPath), currentDir, tail, watch);
  picture = ParsePictureFacts(head);
  sound = ParseSoundFacts(head);
  return ParseDuration(head);
}
