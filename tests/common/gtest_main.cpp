// The entry point of every GoogleTest binary here. GoogleTest ends with 0
// when tests were skipped, so CTest would count them as passed. A run with
// no failure but a skip, or with no test at all, ends instead with the
// suite's skip code, which CTest shows as "***Skipped"; where the
// environment says CI (CI=true) it fails, since there a test that cannot
// run is a fault of the machine. Each skipped test is named with its reason.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifndef QB_SKIP_RETURN_CODE
#error "QB_SKIP_RETURN_CODE must be defined by the build"
#endif

namespace {

// CI services set CI=true; "", "0", "false" and "no" mean a person's run.
bool InCi() {
  const char* value = std::getenv("CI");
  std::string v = value ? value : "";
  for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return !(v.empty() || v == "0" || v == "false" || v == "no");
}

std::string SkipReason(const testing::TestResult& result) {
  for (int i = 0; i < result.total_part_count(); ++i) {
    const testing::TestPartResult& part = result.GetTestPartResult(i);
    if (part.skipped()) return part.message();
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (RUN_ALL_TESTS() != 0) return 1;
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  if (unit.skipped_test_count() == 0 && unit.test_to_run_count() > 0) return 0;
  for (int s = 0; s < unit.total_test_suite_count(); ++s) {
    const testing::TestSuite& suite = *unit.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const testing::TestInfo& info = *suite.GetTestInfo(t);
      if (info.result()->Skipped())
        std::fprintf(stderr, "gtest_main: cannot run %s.%s: %s\n", info.test_suite_name(),
                     info.name(), SkipReason(*info.result()).c_str());
    }
  }
  if (unit.test_to_run_count() == 0) std::fprintf(stderr, "gtest_main: no test ran\n");
  const int passed = unit.successful_test_count();
  if (InCi()) {
    std::fprintf(stderr, "gtest_main: %d passed, %d cannot run: failed, since CI is set\n", passed,
                 unit.skipped_test_count());
    return 1;
  }
  std::fprintf(stderr, "gtest_main: %d passed, %d skipped: reported as skipped\n", passed,
               unit.skipped_test_count());
  return QB_SKIP_RETURN_CODE;
}
