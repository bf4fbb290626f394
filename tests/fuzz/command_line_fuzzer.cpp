// BuildFFmpegCommandLine split back by the Windows C runtime's rules gives
// the two paths as one argument each and the fixed arguments unchanged. Both
// splitters of windows_argv.h run, since either runtime may read the
// converter's command line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ffmpeg_line.h"
#include "converter_arguments.h"
#include "fuzz_input.h"
#include "windows_argv.h"

namespace {

std::string ShowArgs(const std::vector<std::wstring>& args) {
  std::string shown;
  for (const std::wstring& arg : args) shown += "\n  " + fuzz::Show(arg);
  return shown;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int32_t shift = fuzz::TakeInt32(data, size);
  ConversionRequest request{fuzz::TakeText(data, size, true), fuzz::TakeText(data, size, true),
                            shift};
  // A command line cannot carry a zero unit, and no path holds one.
  for (std::wstring* path : {&request.inputPath, &request.outputPath}) {
    std::wstring kept;
    for (wchar_t c : *path)
      if (c != L'\0') kept += c;
    *path = kept;
  }

  // The ratio sits inside a fixed argument, so it must not split or quote;
  // far beyond the field's range it is "inf" or "0", which is still safe.
  const std::wstring ratio = PitchRatioText(shift);
  if (ratio.empty() || ratio.find_first_of(L" \t\"\\") != std::wstring::npos)
    fuzz::Fail("ratio text " + fuzz::Show(ratio) + " for " + std::to_string(shift));

  const std::vector<std::wstring> want = ExpectedConverterArguments(request);

  const std::wstring line = BuildFFmpegCommandLine(request);
  for (ArgvRules rules : {ArgvRules::Since2008, ArgvRules::Before2008}) {
    const std::vector<std::wstring> got = SplitWindowsCommandLine(line, rules);
    if (got != want) {
      fuzz::Fail(std::string(rules == ArgvRules::Since2008 ? "2008+" : "pre-2008") + " split of " +
                 fuzz::Show(line) + "\ngave:" + ShowArgs(got) + "\nexpected:" + ShowArgs(want));
    }
  }
  return 0;
}
