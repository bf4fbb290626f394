#include "progress_feed.h"

#include "job_messages.h"

namespace {

// One tick of the feed's timer, on the timer's own thread, one at a time.
void CALLBACK PostLatestProgress(PVOID parameter, BOOLEAN) {
  auto& feed = *static_cast<ProgressFeed*>(parameter);
  const uint32_t packed = feed.latest.load();
  if (packed == feed.lastPosted) return;
  PostMessageW(feed.window, WM_JOB_PROGRESS, packed, feed.job);
  feed.lastPosted = packed;
}

}  // namespace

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

void EndProgress(ProgressFeed& feed) {
  if (feed.timer) DeleteTimerQueueTimer(nullptr, feed.timer, INVALID_HANDLE_VALUE);
  feed.timer = nullptr;
}
