// How a Windows program's C runtime cuts its command line into argv, for the
// tests that check the converter gets its arguments back whole.
//
// The documented Microsoft C runtime rules (2008 and later, as in the UCRT):
// - the program name ends at the first blank (space or tab) outside quotes;
//   a quote there only toggles quoting, backslashes are literal;
// - later arguments are separated by runs of blanks outside quotes;
// - 2n backslashes and a quote give n backslashes, the quote toggles quoting;
// - 2n+1 backslashes and a quote give n backslashes and a literal quote;
// - backslashes not followed by a quote are literal;
// - inside quotes, "" gives a literal quote and quoting goes on.
// The older rule (msvcrt before 2008, CommandLineToArgvW) differs only in
// that "" inside quotes also ends quoting.
#pragma once

#include <string>
#include <vector>

enum class ArgvRules { Since2008, Before2008 };

inline std::vector<std::wstring> SplitWindowsCommandLine(const std::wstring& line,
                                                         ArgvRules rules = ArgvRules::Since2008) {
  auto blank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
  std::vector<std::wstring> args;
  const size_t n = line.size();
  size_t i = 0;
  bool quoted = false;
  std::wstring program;
  for (; i < n && (quoted || !blank(line[i])); ++i) {
    if (line[i] == L'"') {
      quoted = !quoted;
    } else {
      program += line[i];
    }
  }
  args.push_back(program);

  for (;;) {
    while (i < n && blank(line[i])) ++i;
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
            if (rules == ArgvRules::Before2008) quoted = false;
          } else {
            literal = false;
            quoted = !quoted;
          }
        }
        backslashes /= 2;
      }
      arg.append(backslashes, L'\\');
      if (i == n || (!quoted && blank(line[i]))) break;
      if (literal) arg += line[i];
      ++i;
    }
    args.push_back(arg);
  }
  return args;
}
