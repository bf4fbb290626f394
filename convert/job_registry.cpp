#include "job_registry.h"

#include <algorithm>
#include <vector>

#include "keep_awake.h"

namespace {

std::vector<ConversionJob*> runningJobs;

std::vector<ConversionJob*>::iterator Find(LPARAM report) {
  if (report == 0) return runningJobs.end();
  return std::find(runningJobs.begin(), runningJobs.end(),
                   reinterpret_cast<ConversionJob*>(report));
}

}  // namespace

void AddRunningJob(ConversionJob* job) {
  runningJobs.push_back(job);
  KeepComputerAwake(true);
}

std::unique_ptr<ConversionJob> TakeJob(LPARAM report) {
  const auto at = Find(report);
  if (at == runningJobs.end()) return nullptr;
  std::unique_ptr<ConversionJob> job(*at);
  runningJobs.erase(at);
  if (runningJobs.empty()) KeepComputerAwake(false);
  return job;
}

bool IsRunningJob(LPARAM report) { return Find(report) != runningJobs.end(); }

void RemoveOutputsOfStuckJobs() {
  for (ConversionJob* job : runningJobs) SettleClaim(*job, false);
}
