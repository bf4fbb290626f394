#include "dispatch.h"

#include "busy_state.h"
#include "conversion_result.h"
#include "conversion_start.h"
#include "dialog.h"
#include "handles.h"
#include "job.h"
#include "job_progress.h"
#include "link.h"
#include "shift_operations.h"
#include "taskbar.h"
#include "window.h"
#include "window_ids.h"

namespace {

// A command from a child control: identifier in the low word, notification
// code in the high word.
void OnCommand(WPARAM wParam) {
  const unsigned id = wParam & 0xFFFF;
  const unsigned code = (wParam >> 16) & 0xFFFF;
  switch (id) {
    case kIdBrowse: Browse(); break;
    case kIdOctaveDown: StepPitch(-12); break;
    case kIdSemitoneDown: StepPitch(-1); break;
    case kIdSemitoneUp: StepPitch(+1); break;
    case kIdOctaveUp: StepPitch(+12); break;
    case kIdCustom:
      if (code == EN_CHANGE) ApplyCustomValue();
      break;
    case kIdPreset:
      if (code == CBN_SELCHANGE)
        SelectPreset(static_cast<int>(SendMessageW(hPreset, CB_GETCURSEL, 0, 0)));
      break;
    case kIdConvert: RunFFmpegThread(); break;
    case kIdLink: OpenLink(); break;
    default: break;  // the path fields and anything else
  }
}

// Timer 1 blinks, timer 2 shows the results; any other timer is swallowed too.
void OnTimer(WPARAM timerId) {
  if (timerId == kProgressTimerId) BlinkProgressText();
  if (timerId == kResultTimerId) ShowWaitingResults();
}

// The stop comes first, before any box or the window goes: destroying a
// window can take seconds (under Wine with no window manager), and a worker
// still probing must not start its converter meanwhile. The workers are
// waited for once the window is gone.
void OnClose() {
  BeginStoppingConversions();
  HoldBackResults();
  DestroyMainWindow();
}

// Windows may end the process as soon as this returns: a conversion is
// stopped and its file removed now, as at a close, and the window closes
// after the answer, should the process still run. A session end called off
// (FALSE) changes nothing.
void OnEndSession(HWND hwnd, WPARAM ending) {
  if (!ending) return;
  StopConversions();
  HoldBackResults();
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
}

}  // namespace

LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A registered message has no fixed number, so no case of its own.
  if (IsTaskbarButtonCreated(message)) {
    OnTaskbarButtonCreated();
    return 0;
  }
  switch (message) {
    case WM_CREATE: CreateControls(hwnd); return 0;
    case WM_DESTROY:
      ReleaseDrawingObjects();
      PostQuitMessage(0);
      return 0;
    case WM_CLOSE: OnClose(); return 0;
    case WM_ENDSESSION: OnEndSession(hwnd, wParam); return 0;
    case WM_COMMAND: OnCommand(wParam); return 0;
    case WM_TIMER: OnTimer(wParam); return 0;
    case WM_CTLCOLOREDIT: return AnswerEditColour(reinterpret_cast<HDC>(wParam));
    case WM_CTLCOLORSTATIC:
      return AnswerStaticColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_CONVERSION_DONE:
      FinishConversion(static_cast<uint32_t>(wParam & 0xFFFFFFFFu), lParam);
      return 0;
    case WM_JOB_PROGRESS: ShowJobProgress(wParam, lParam); return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}
