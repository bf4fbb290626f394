// The arguments the converter must receive for a request whose picture
// needs nothing of its own, whatever its paths hold: what splitting the
// command line by the Windows rules must give back. Taken from the same
// templates as every other test of the line: an output ending in ".mp3"
// (any ASCII case, trailing blanks and dots aside) gets the line of the
// sound alone.
#pragma once

#include <cwchar>
#include <string>
#include <vector>

#include "ffmpeg_line.h"
#include "converter_line.h"

inline bool EndsInMp3(const std::wstring& path) {
  // Windows drops a name's trailing blanks and dots before the converter
  // sees it.
  std::wstring end = path.substr(0, path.find_last_not_of(L" .") + 1);
  if (end.size() < 4) return false;
  end = end.substr(end.size() - 4);
  for (wchar_t& c : end)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return end == L".mp3";
}

inline std::vector<std::wstring> ExpectedConverterArguments(const ConversionRequest& r) {
  // The templates hold no backslash and no quote inside an argument: their
  // arguments are split at the blanks outside quotes.
  std::vector<std::wstring> args(1);
  bool quoted = false;
  const wchar_t* line =
      EndsInMp3(r.outputPath) ? kConverterSoundLineTemplate : kConverterLineTemplate;
  for (const wchar_t* p = line; *p != L'\0'; ++p) {
    if (*p == L'"')
      quoted = !quoted;
    else if (*p == L' ' && !quoted)
      args.emplace_back();
    else
      args.back() += *p;
  }
  const struct {
    const wchar_t* placeholder;
    std::wstring text;
  } fields[] = {{L"{input}", r.inputPath},
                {L"{ratio}", PitchRatioText(r.pitch)},
                {L"{output}", r.outputPath}};
  for (std::wstring& arg : args)
    for (const auto& field : fields) {
      const size_t at = arg.find(field.placeholder);
      if (at == std::wstring::npos) continue;
      arg.replace(at, std::wcslen(field.placeholder), field.text);
      break;  // one field an argument; a path may look like a placeholder
    }
  return args;
}
