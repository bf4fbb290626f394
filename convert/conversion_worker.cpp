#include "conversion_worker.h"

#include <string>

#include "command_line.h"
#include "conversion_job.h"
#include "converter_output.h"
#include "converter_process.h"
#include "converter_search.h"
#include "duration_probe.h"
#include "job_messages.h"
#include "progress_feed.h"

DWORD WINAPI RunFFmpegProcess(LPVOID parameter) {
  auto* job = static_cast<ConversionJob*>(parameter);
  const std::wstring converter = FindConverter();
  ProgressFeed feed;
  feed.window = job->window;
  feed.job = reinterpret_cast<LPARAM>(job);
  if (!converter.empty())
    feed.duration = ProbeDuration(converter, job->request.inputPath, job->currentDir,
                                  job->request.picture, job->request.sound);
  ConverterWatch watch;
  watch.onOutput = [&feed](const char* data, size_t size) { FeedProgress(feed, data, size); };
  std::string output;
  const uint32_t result =
      RunConverter(converter, BuildFFmpegCommandLine(job->request), job->currentDir, output, watch);
  EndProgress(feed);
  // Exit code 0 is a success only with our file, holding something, where
  // it was claimed.
  if (result == 0) job->output = CheckClaimedOutput(job->claim);
  // Gone before the message shows: an empty or unplayable file would only
  // block the next try with the same name.
  // Not ours any more when the program, ending, has removed it.
  SettleClaim(*job, result == 0 && job->output == OutputCheck::kWritten);
  job->converterLines = ConverterReportLines(output);
  job->inputDuration = feed.duration;
  job->convertedLength = feed.scan.last.position;
  // The job goes back to the window's thread with the result.
  PostMessageW(job->window, WM_CONVERSION_DONE, result, reinterpret_cast<LPARAM>(job));
  return 0;
}
