// The entry point of every GoogleTest binary here. GoogleTest ends with 0
// when tests were skipped, so CTest would count them as passed; a run with
// no failure but a skip ends with the suite's skip code instead, which CTest
// shows as "Not Run".
#include <gtest/gtest.h>

#ifndef QB_SKIP_RETURN_CODE
#error "QB_SKIP_RETURN_CODE must be defined by the build"
#endif

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (RUN_ALL_TESTS() != 0) return 1;
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  if (unit.skipped_test_count() > 0 || unit.test_to_run_count() == 0) return QB_SKIP_RETURN_CODE;
  return 0;
}
