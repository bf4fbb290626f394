// The tests' own reading of a Windows command line (windows_argv.h), which
// the quoting tests and the fuzzer hold the program's line against: the
// documented examples of both C runtimes' rules.
#include "windows_argv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::wstring>;

TEST(WindowsSplitter, DocumentedExamples) {
  const struct {
    const wchar_t* line;
    Args args;
  } cases[] = {
      {L"p \"a b c\" d e", {L"p", L"a b c", L"d", L"e"}},
      {L"p \"ab\\\"c\" \"\\\\\" d", {L"p", L"ab\"c", L"\\", L"d"}},
      {L"p a\\\\\\b d\"e f\"g h", {L"p", L"a\\\\\\b", L"de fg", L"h"}},
      {L"p a\\\\\\\"b c d", {L"p", L"a\\\"b", L"c", L"d"}},
      {L"p a\\\\\\\\\"b c\" d e", {L"p", L"a\\\\b c", L"d", L"e"}},
      {L"p a\"b\"\" c d", {L"p", L"ab\" c d"}},
      {L"p \"\" x \"\"", {L"p", L"", L"x", L""}},
      {L"\"C:\\Program Files\\a\\\" x\\\\\"", {L"C:\\Program Files\\a\\", L"x\\"}},
      {L"p\ta  \t b ", {L"p", L"a", L"b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitWindowsCommandLine(c.line), c.args) << c.line;
}

// The older runtimes end quoting at "" inside quotes; everything else alike.
TEST(WindowsSplitter, OlderRuntimeEndsQuotingAtDoubledQuote) {
  EXPECT_EQ(SplitWindowsCommandLine(L"p \"a\"\"b c\" d", ArgvRules::Since2008),
            (Args{L"p", L"a\"b c", L"d"}));
  EXPECT_EQ(SplitWindowsCommandLine(L"p \"a\"\"b c\" d", ArgvRules::Before2008),
            (Args{L"p", L"a\"b", L"c d"}));
  EXPECT_EQ(SplitWindowsCommandLine(L"p \"a b\" \\\"c", ArgvRules::Before2008),
            (Args{L"p", L"a b", L"\"c"}));
}

}  // namespace
