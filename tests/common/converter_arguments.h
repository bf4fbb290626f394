// The arguments the converter must receive for a request whose picture
// needs nothing of its own, whatever its paths hold: what splitting the
// command line by the Windows rules must give back. Taken from the same
// template as every other test of the line.
#pragma once

#include <cwchar>
#include <string>
#include <vector>

#include "command_line.h"
#include "converter_line.h"

inline std::vector<std::wstring> ExpectedConverterArguments(const ConversionRequest& r) {
  // The template holds no backslash and no quote inside an argument: its
  // arguments are split at the blanks outside quotes.
  std::vector<std::wstring> args(1);
  bool quoted = false;
  for (const wchar_t* p = kConverterLineTemplate; *p != L'\0'; ++p) {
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
