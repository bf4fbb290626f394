#include "conversion_stop.h"

#include <algorithm>
#include <vector>

#include "converter_job.h"
#include "job_registry.h"

namespace {

// Ending a converter and removing its file take well under a second; the
// rest is room for a busy machine. The program ends then in any case.
constexpr DWORD kWorkersWaitMs = 5000;

std::vector<HANDLE> workers;

bool Ended(HANDLE thread) { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }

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

void StopConversions() {
  if (workers.empty()) return;  // no job ever started
  StopConverters();
  // A worker whose converter has ended removes a failed output and posts to
  // a window that is gone, which nobody sees.
  const DWORD count = static_cast<DWORD>(std::min<size_t>(workers.size(), MAXIMUM_WAIT_OBJECTS));
  if (WaitForMultipleObjects(count, workers.data(), TRUE, kWorkersWaitMs) == WAIT_TIMEOUT)
    RemoveOutputsOfStuckJobs();
}
