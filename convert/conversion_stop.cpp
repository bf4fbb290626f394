#include "conversion_stop.h"

#include <algorithm>
#include <vector>

#include "converter_job.h"
#include "job_registry.h"
#include "keep_awake.h"

namespace {

// Ending a converter and removing its file take well under a second; the
// rest is room for a busy machine. The program ends then in any case.
constexpr DWORD kWorkersWaitMs = 5000;

std::vector<HANDLE> workers;

bool Ended(HANDLE thread) { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }

// One wait takes at most MAXIMUM_WAIT_OBJECTS handles, so the workers are
// waited for in batches, all within the one limit. False when it ran out.
bool WaitForWorkers(DWORD limitMs) {
  const ULONGLONG deadline = GetTickCount64() + limitMs;
  for (size_t first = 0; first < workers.size(); first += MAXIMUM_WAIT_OBJECTS) {
    const size_t count = std::min<size_t>(workers.size() - first, MAXIMUM_WAIT_OBJECTS);
    const ULONGLONG now = GetTickCount64();
    const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
    if (WaitForMultipleObjects(static_cast<DWORD>(count), &workers[first], TRUE, left) ==
        WAIT_TIMEOUT)
      return false;
  }
  return true;
}

}  // namespace

void KeepWorker(HANDLE thread) {
  const auto ended = std::remove_if(workers.begin(), workers.end(), [](HANDLE worker) {
    if (!Ended(worker)) return false;
    CloseHandle(worker);
    return true;
  });
  workers.erase(ended, workers.end());
  workers.push_back(thread);
}

void BeginStoppingConversions() {
  KeepComputerAwake(false);
  if (!workers.empty()) StopConverters();
}

void StopConversions() {
  BeginStoppingConversions();
  if (workers.empty()) return;  // no job ever started
  // A worker whose converter has ended removes a failed output and posts to
  // a window that is gone, which nobody sees.
  if (!WaitForWorkers(kWorkersWaitMs)) RemoveOutputsOfStuckJobs();
}
