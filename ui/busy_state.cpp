#include "busy_state.h"

#include "handles.h"
#include "job_progress.h"

namespace {

// Whether timer 1 is ours and running: any program may post a WM_TIMER 1.
bool blinking;

}  // namespace

void EnterBusyState() {
  ShowWindow(hProgressText, SW_SHOW);
  SetTimer(hWnd, kProgressTimerId, 500, nullptr);
  blinking = true;
  EnableWindow(hConvert, FALSE);
}

void BlinkProgressText() {
  if (!blinking) return;
  const bool shown = GetWindowLongPtrW(hProgressText, GWL_STYLE) & WS_VISIBLE;
  ShowWindow(hProgressText, shown ? SW_HIDE : SW_SHOW);
  InvalidateRect(hProgressText, nullptr, TRUE);
}

void StopBlinking() {
  KillTimer(hWnd, kProgressTimerId);
  blinking = false;
}

void LeaveBusyState() {
  ShowWindow(hProgressText, SW_HIDE);
  ClearJobProgress();
  EnableWindow(hConvert, TRUE);
}
