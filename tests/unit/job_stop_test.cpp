// The program's end with more workers than one wait of Windows takes
// (MAXIMUM_WAIT_OBJECTS, 64): every worker is waited for, all within the one
// limit of a few seconds.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "job.h"

namespace {

constexpr int kWorkers = 100;  // more than one wait takes

// Every worker waits for the stop to begin (go) or for the test to let it
// end (hold), so all of them are still running when the stop begins.
HANDLE go;
HANDLE hold;

DWORD WINAPI EndAtOnce(LPVOID) {
  WaitForSingleObject(go, INFINITE);
  return 0;
}
DWORD WINAPI EndLater(LPVOID) {
  WaitForSingleObject(go, INFINITE);
  Sleep(700);
  return 0;
}
DWORD WINAPI EndAfterThreeSeconds(LPVOID) {
  WaitForSingleObject(hold, 3000);
  return 0;
}
DWORD WINAPI EndWhenReleased(LPVOID) {
  WaitForSingleObject(hold, INFINITE);
  return 0;
}

// Starts `count` workers on `work` and hands them to the stop; the test
// keeps handles of its own, since the stop closes those it is given.
void StartWorkers(int count, LPTHREAD_START_ROUTINE work, std::vector<HANDLE>& mine) {
  for (int i = 0; i < count; ++i) {
    HANDLE thread = CreateThread(nullptr, 0, work, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    HANDLE copy = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &copy, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    mine.push_back(copy);
    KeepWorker(thread);
  }
}

int Running(const std::vector<HANDLE>& threads) {
  int running = 0;
  for (HANDLE thread : threads) running += WaitForSingleObject(thread, 0) == WAIT_TIMEOUT;
  return running;
}

void CloseAll(std::vector<HANDLE>& threads) {
  for (HANDLE thread : threads) CloseHandle(thread);
  threads.clear();
}

// One process, one stop at a time: the cases run in this order.
TEST(ConversionStop, WaitsForEveryWorkerAndHoldsOneLimitForAll) {
  go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  hold = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(go && hold);

  // The first 64 end at once; the stop returns only when the later ones
  // have ended too.
  std::vector<HANDLE> threads;
  StartWorkers(64, EndAtOnce, threads);
  StartWorkers(kWorkers - 64, EndLater, threads);
  SetEvent(go);
  StopConversions();
  EXPECT_EQ(Running(threads), 0) << "the stop returned with workers still running";
  CloseAll(threads);

  // The first batch ends after 3 s, the rest never: the stop gives up
  // after its one limit (5 s), not after 3 s and a full limit more.
  StartWorkers(64, EndAfterThreeSeconds, threads);
  StartWorkers(kWorkers - 64, EndWhenReleased, threads);
  const ULONGLONG start = GetTickCount64();
  StopConversions();
  const ULONGLONG took = GetTickCount64() - start;
  EXPECT_GE(took, 4500u);
  EXPECT_LT(took, 7000u);
  EXPECT_EQ(Running(threads), kWorkers - 64);
  SetEvent(hold);
  for (HANDLE thread : threads) WaitForSingleObject(thread, INFINITE);
  CloseAll(threads);
  CloseHandle(go);
  CloseHandle(hold);
}

}  // namespace
