#include "converter_job.h"

#include <atomic>
#include <vector>

namespace {

// The exit code a stopped converter ends with; nobody reports it.
constexpr UINT kStoppedExitCode = 1;

INIT_ONCE jobOnce = INIT_ONCE_STATIC_INIT;
HANDLE job;  // set once; closed only by the end of the process
std::atomic<bool> stopping{false};

// Converters the job could not take (none could be made, or Windows refused
// one), each by a handle of their own, so that the stop still ends them.
// Workers add to it while the stop may walk it.
SRWLOCK outsideLock = SRWLOCK_INIT;
std::vector<HANDLE> outsideJob;

void KeepOutsideJob(HANDLE process) {
  HANDLE own = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &own,
                       PROCESS_TERMINATE | SYNCHRONIZE, FALSE, 0))
    return;
  AcquireSRWLockExclusive(&outsideLock);
  // Those that have ended are let go meanwhile.
  for (auto at = outsideJob.begin(); at != outsideJob.end();) {
    if (WaitForSingleObject(*at, 0) != WAIT_OBJECT_0) {
      ++at;
      continue;
    }
    CloseHandle(*at);
    at = outsideJob.erase(at);
  }
  outsideJob.push_back(own);
  ReleaseSRWLockExclusive(&outsideLock);
}

BOOL CALLBACK CreateConverterJob(PINIT_ONCE, PVOID, PVOID*) {
  // No security attributes: the handle is not inheritable, so no converter
  // holds the job open after the program.
  HANDLE made = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (made &&
      !SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    CloseHandle(made);
    made = nullptr;
  }
  job = made;
  return TRUE;
}

HANDLE ConverterJob() {
  InitOnceExecuteOnce(&jobOnce, CreateConverterJob, nullptr, nullptr);
  return job;
}

}  // namespace

bool AdmitConverter(HANDLE suspendedProcess) {
  HANDLE converters = ConverterJob();
  if (!converters || !AssignProcessToJobObject(converters, suspendedProcess))
    KeepOutsideJob(suspendedProcess);
  // Read after the assignment: a stop that comes later ends it through the
  // job or its handle, one that came earlier is seen here.
  return !stopping.load();
}

bool ConvertersStopping() { return stopping.load(); }

void StopConverters() {
  stopping.store(true);
  HANDLE converters = ConverterJob();
  if (converters) TerminateJobObject(converters, kStoppedExitCode);
  AcquireSRWLockExclusive(&outsideLock);
  for (HANDLE process : outsideJob) TerminateProcess(process, kStoppedExitCode);
  ReleaseSRWLockExclusive(&outsideLock);
}
