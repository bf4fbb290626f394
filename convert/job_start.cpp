#include "job_start.h"

#include <string>

#include "conversion_stop.h"
#include "conversion_worker.h"
#include "full_path.h"
#include "job_registry.h"

namespace {

std::wstring CurrentDir() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return L"";
  std::wstring dir(size, L'\0');
  const DWORD length = GetCurrentDirectoryW(size, &dir[0]);
  if (length == 0 || length >= size) return L"";
  dir.resize(length);
  return dir;
}

}  // namespace

std::unique_ptr<ConversionJob> PrepareJob(const ConversionRequest& request, HWND window,
                                          ClaimResult& claimed) {
  auto job = std::make_unique<ConversionJob>();
  job->currentDir = CurrentDir();
  claimed = ClaimOutput(request.outputPath, job->claim);
  if (claimed != ClaimResult::kClaimed) return nullptr;
  // The converter gets the claimed path and the input resolved in the same
  // folder, so it reads and writes exactly the files checked before.
  job->request = {LongFormOf(FullPathOf(request.inputPath)), job->claim.path, request.pitch};
  job->window = window;
  return job;
}

bool StartWorker(std::unique_ptr<ConversionJob> job) {
  HANDLE thread = CreateThread(nullptr, 0, RunFFmpegProcess, job.get(), 0, nullptr);
  if (thread) {
    AddRunningJob(job.release());  // the worker has it until it reports
    KeepWorker(thread);            // waited for if the program ends first
    return true;
  }
  RemoveClaimedOutput(job->claim);  // nothing will ever write it
  return false;
}
