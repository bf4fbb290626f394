#include "busy_state.h"

#include "handles.h"
#include "job_progress.h"

void EnterBusyState() {
  ShowWindow(hProgressText, SW_SHOW);
  SetTimer(hWnd, kProgressTimerId, 500, nullptr);
  EnableWindow(hConvert, FALSE);
}

void BlinkProgressText() {
  const bool shown = GetWindowLongPtrW(hProgressText, GWL_STYLE) & WS_VISIBLE;
  ShowWindow(hProgressText, shown ? SW_HIDE : SW_SHOW);
  InvalidateRect(hProgressText, nullptr, TRUE);
}

void StopBlinking() { KillTimer(hWnd, kProgressTimerId); }

void LeaveBusyState() {
  ShowWindow(hProgressText, SW_HIDE);
  ClearJobProgress();
  EnableWindow(hConvert, TRUE);
}
