#include "progress_feed.h"

#include "job_messages.h"

void FeedProgress(ProgressFeed& feed, const char* data, size_t size) {
  if (!ScanProgress(feed.scan, data, size) || feed.duration == kUnknownTime) return;
  const ULONGLONG now = GetTickCount64();
  if (feed.firstLineTick == 0) feed.firstLineTick = now;
  const uint32_t packed =
      PackProgress(MakeProgressReport(feed.duration, feed.scan.last, now - feed.firstLineTick));
  if (feed.posted && (packed == feed.lastPosted || now - feed.lastPostTick < kProgressPostMs))
    return;
  PostMessageW(feed.window, WM_JOB_PROGRESS, packed, feed.job);
  feed.posted = true;
  feed.lastPosted = packed;
  feed.lastPostTick = now;
}
