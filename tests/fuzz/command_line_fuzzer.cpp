// BuildFFmpegCommandLine split back by the Windows C runtime's rules gives
// the two paths as one argument each and the fixed arguments unchanged.
//
// The splitter follows the documented Microsoft C runtime rules (2008 and
// later, as in the UCRT):
// - the program name ends at the first blank (space or tab) outside quotes;
//   a quote there only toggles quoting, backslashes are literal;
// - later arguments are separated by runs of blanks outside quotes;
// - 2n backslashes and a quote give n backslashes, the quote toggles quoting;
// - 2n+1 backslashes and a quote give n backslashes and a literal quote;
// - backslashes not followed by a quote are literal;
// - inside quotes, "" gives a literal quote and quoting goes on.
// The older rule (msvcrt before 2008, CommandLineToArgvW) differs only in
// that "" inside quotes also ends quoting; both splitters run, since either
// runtime may read the converter's command line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "command_line.h"
#include "converter_arguments.h"
#include "fuzz_input.h"

namespace {

enum class Rules { Since2008, Before2008 };

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::vector<std::wstring> Split(const std::wstring& line, Rules rules) {
  std::vector<std::wstring> args;
  const size_t n = line.size();
  size_t i = 0;
  bool quoted = false;
  std::wstring program;
  for (; i < n && (quoted || !IsBlank(line[i])); ++i) {
    if (line[i] == L'"') {
      quoted = !quoted;
    } else {
      program += line[i];
    }
  }
  args.push_back(program);

  for (;;) {
    while (i < n && IsBlank(line[i])) ++i;
    if (i == n) break;
    std::wstring arg;
    quoted = false;
    for (;;) {
      size_t backslashes = 0;
      while (i < n && line[i] == L'\\') {
        ++backslashes;
        ++i;
      }
      bool literal = true;
      if (i < n && line[i] == L'"') {
        if (backslashes % 2 == 0) {
          if (quoted && i + 1 < n && line[i + 1] == L'"') {
            ++i;  // the second quote of "" is the literal one
            if (rules == Rules::Before2008) quoted = false;
          } else {
            literal = false;
            quoted = !quoted;
          }
        }
        backslashes /= 2;
      }
      arg.append(backslashes, L'\\');
      if (i == n || (!quoted && IsBlank(line[i]))) break;
      if (literal) arg += line[i];
      ++i;
    }
    args.push_back(arg);
  }
  return args;
}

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
  for (Rules rules : {Rules::Since2008, Rules::Before2008}) {
    const std::vector<std::wstring> got = Split(line, rules);
    if (got != want) {
      fuzz::Fail(std::string(rules == Rules::Since2008 ? "2008+" : "pre-2008") + " split of " +
                 fuzz::Show(line) + "\ngave:" + ShowArgs(got) + "\nexpected:" + ShowArgs(want));
    }
  }
  return 0;
}
