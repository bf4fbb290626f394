#include "job_progress.h"

#include <string>

#include "handles.h"
#include "job.h"
#include "progress_text.h"
#include "taskbar.h"

void ShowJobProgress(WPARAM packed, LPARAM job) {
  ProgressReport progress;
  if (!IsRunningJob(job) || !UnpackProgress(packed, progress)) return;
  const std::wstring text = ProgressLabelText(progress);
  wchar_t shown[64] = {};
  GetWindowTextW(hProgressText, shown, 64);
  // The label repaints itself; it keeps blinking as before.
  if (text != shown) SetWindowTextW(hProgressText, text.c_str());
  TaskbarShowProgress(progress.percent);
}

void ClearJobProgress() {
  SetWindowTextW(hProgressText, ProgressLabelText({}).c_str());
  TaskbarClearProgress();
}
