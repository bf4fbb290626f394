#include "job.h"

#include <algorithm>
#include <vector>

#include "converter_output.h"
#include "converter_run.h"
#include "progress_text.h"
#include "results.h"

// The start, on the user-interface thread.

namespace {

// The jobs handed to a worker and not yet reported.
std::vector<ConversionJob*> runningJobs;

std::wstring CurrentDir() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return L"";
  std::wstring dir(size, L'\0');
  const DWORD length = GetCurrentDirectoryW(size, &dir[0]);
  if (length == 0 || length >= size) return L"";
  dir.resize(length);
  return dir;
}

// The computer is kept from sleeping while a conversion runs, as video
// converters do: a laptop that sleeps mid-job pauses the job. The display
// may still turn off. Windows holds the request for the thread that made it,
// so the window's thread makes and ends it; asking for what holds already
// asks nothing.
bool keptAwake;

void KeepComputerAwake(bool awake) {
  if (awake == keptAwake) return;
  // ES_CONTINUOUS: the state holds until the next call changes it.
  SetThreadExecutionState(awake ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED : ES_CONTINUOUS);
  keptAwake = awake;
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
    runningJobs.push_back(job.release());  // the worker has it until it reports
    KeepComputerAwake(true);
    KeepWorker(thread);  // waited for if the program ends first
    return true;
  }
  RemoveClaimedOutput(job->claim);  // nothing will ever write it
  return false;
}

// The worker.

namespace {

// Keeps the claimed output (`keep`) or removes it, unless the other side
// (the worker, or the program's end) has settled it already. Any thread may
// call it.
void SettleClaim(ConversionJob& job, bool keep) {
  if (job.claimSettled.exchange(true)) return;  // not ours any more
  if (keep)
    KeepClaimedOutput(job.claim);
  else
    RemoveClaimedOutput(job.claim);
}

// The window hears of the progress at most this often, and of the latest
// report no later than this after it.
constexpr DWORD kProgressPostMs = 200;

// What the worker keeps between chunks of the converter's output. The first
// report is posted at once; the later ones by a timer every kProgressPostMs,
// which posts the latest when it differs from the last one posted, so that
// a report is never left behind when the converter then goes quiet.
struct ProgressFeed {
  HWND window = nullptr;
  LPARAM job = 0;  // names the job in each message
  int64_t duration = kUnknownTime;
  ProgressScan scan;
  ULONGLONG firstLineTick = 0;      // 0: no progress line yet
  std::atomic<uint32_t> latest{0};  // written by the reader, read by the timer
  uint32_t lastPosted = 0;          // the timer's own once it runs
  bool posted = false;
  HANDLE timer = nullptr;
  ULONGLONG lastPostTick = 0;  // posting without a timer, should none be made
};

// One tick of the feed's timer, on the timer's own thread, one at a time.
void CALLBACK PostLatestProgress(PVOID parameter, BOOLEAN) {
  auto& feed = *static_cast<ProgressFeed*>(parameter);
  const uint32_t packed = feed.latest.load();
  if (packed == feed.lastPosted) return;
  PostMessageW(feed.window, WM_JOB_PROGRESS, packed, feed.job);
  feed.lastPosted = packed;
}

// Reads one chunk; the window hears of what it shows when that changes.
void FeedProgress(ProgressFeed& feed, const char* data, size_t size) {
  if (!ScanProgress(feed.scan, data, size) || feed.duration == kUnknownTime) return;
  const ULONGLONG now = GetTickCount64();
  if (feed.firstLineTick == 0) feed.firstLineTick = now;
  const uint32_t packed =
      PackProgress(MakeProgressReport(feed.duration, feed.scan.last, now - feed.firstLineTick));
  feed.latest.store(packed);
  if (feed.timer) return;  // the timer posts it
  // Without a timer, at most one post a period; a report held back waits
  // for the converter's next line.
  if (feed.posted && (packed == feed.lastPosted || now - feed.lastPostTick < kProgressPostMs))
    return;
  PostMessageW(feed.window, WM_JOB_PROGRESS, packed, feed.job);
  const bool first = !feed.posted;
  feed.posted = true;
  feed.lastPosted = packed;
  feed.lastPostTick = now;
  if (first)
    CreateTimerQueueTimer(&feed.timer, nullptr, PostLatestProgress, &feed, kProgressPostMs,
                          kProgressPostMs, WT_EXECUTEINTIMERTHREAD);
}

// Stops the timer, waiting for a post under way: once the converter has
// ended, before the feed goes.
void EndProgress(ProgressFeed& feed) {
  if (feed.timer) DeleteTimerQueueTimer(nullptr, feed.timer, INVALID_HANDLE_VALUE);
  feed.timer = nullptr;
}

// The description is at the start of the probe's output; a file with many
// streams and chapters may write a lot after it.
constexpr size_t kDescriptionBytes = size_t{64} * 1024;

}  // namespace

DWORD WINAPI RunFFmpegProcess(LPVOID parameter) {
  auto* job = static_cast<ConversionJob*>(parameter);
  const std::wstring converter = FindConverter();
  ProgressFeed feed;
  feed.window = job->window;
  feed.job = reinterpret_cast<LPARAM>(job);
  if (!converter.empty())
    feed.duration = ProbeInput(converter, job->request.inputPath, job->currentDir,
                               job->request.picture, job->request.sound);
  ConverterWatch watch;
  watch.onOutput = [&feed](const char* data, size_t size) { FeedProgress(feed, data, size); };
  std::string output;
  const uint32_t result =
      RunConverter(converter, BuildFFmpegCommandLine(job->request), job->currentDir, output, watch);
  EndProgress(feed);
  // Exit code 0 is a success only with our file, holding something, where
  // it was claimed.
  if (result == kResultSuccess) job->output = CheckClaimedOutput(job->claim);
  // Gone before the message shows: an empty or unplayable file would only
  // block the next try with the same name.
  // Not ours any more when the program, ending, has removed it.
  SettleClaim(*job, result == kResultSuccess && job->output == OutputCheck::kWritten);
  job->converterLines = ConverterReportLines(output);
  job->inputDuration = feed.duration;
  job->convertedLength = feed.scan.last.position;
  // The job goes back to the window's thread with the result.
  PostMessageW(job->window, WM_CONVERSION_DONE, result, reinterpret_cast<LPARAM>(job));
  return 0;
}

int64_t ProbeInput(const std::wstring& converter, const std::wstring& inputPath,
                   const std::wstring& currentDir, PictureFacts& picture, SoundFacts& sound) {
  std::string head;
  ConverterWatch watch;
  watch.onOutput = [&head](const char* data, size_t size) {
    if (head.size() < kDescriptionBytes)
      head.append(data, std::min(size, kDescriptionBytes - head.size()));
  };
  watch.timeLimitMs = kProbeLimitMs;
  std::string tail;
  // Its result is of no interest: FFmpeg ends with 1 when no output is named.
  RunConverter(converter, BuildProbeCommandLine(inputPath), currentDir, tail, watch);
  picture = ParsePictureFacts(head);
  sound = ParseSoundFacts(head);
  return ParseDuration(head);
}

// The result, back on the user-interface thread.

namespace {

std::vector<ConversionJob*>::iterator Find(LPARAM job) {
  if (job == 0) return runningJobs.end();
  return std::find(runningJobs.begin(), runningJobs.end(), reinterpret_cast<ConversionJob*>(job));
}

}  // namespace

std::unique_ptr<ConversionJob> TakeJob(LPARAM job) {
  const auto at = Find(job);
  if (at == runningJobs.end()) return nullptr;
  std::unique_ptr<ConversionJob> taken(*at);
  runningJobs.erase(at);
  if (runningJobs.empty()) KeepComputerAwake(false);
  return taken;
}

bool IsRunningJob(LPARAM job) { return Find(job) != runningJobs.end(); }

// The stop at the program's end.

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

// Workers that did not finish in time (held in the converter search, or by
// a converter that would not end): the outputs claimed for them are
// removed, unless a worker has settled its own.
void RemoveOutputsOfStuckJobs() {
  for (ConversionJob* job : runningJobs) SettleClaim(*job, false);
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
