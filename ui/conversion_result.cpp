#include "conversion_result.h"

#include <memory>
#include <string>
#include <vector>

#include "busy_state.h"
#include "handles.h"
#include "job.h"
#include "results.h"
#include "texts.h"

namespace {

// A result whose box has not been shown yet.
struct WaitingResult {
  std::wstring text;
  const wchar_t* title;
  UINT icon;
};

std::vector<WaitingResult> waitingResults;
// From the close or the session's end on, no result box appears.
bool resultsHeldBack;

// Why a converter that ended well gave no output; none when it did.
const wchar_t* OutputProblemText(OutputCheck check) {
  switch (check) {
    case OutputCheck::kWritten: break;
    case OutputCheck::kGone: return kOutputGoneText;
    case OutputCheck::kReplaced: return kOutputReplacedText;
    case OutputCheck::kEmpty: return kOutputEmptyText;
  }
  return nullptr;
}

// Whether a close has been asked for and not handled yet; or, since this
// also handles any message sent meanwhile, the session has ended.
bool CloseOnItsWay() {
  MSG queued;
  if (PeekMessageW(&queued, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) return true;
  if (PeekMessageW(&queued, hWnd, WM_CLOSE, WM_CLOSE, PM_NOREMOVE)) return true;
  if (PeekMessageW(&queued, hWnd, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_NOREMOVE) &&
      (queued.wParam & 0xFFF0) == SC_CLOSE)
    return true;
  return resultsHeldBack;
}

// Making a box takes a while (tens of milliseconds under Wine). Once the
// box has its contents, and just before it shows, a close that came
// meanwhile gives it up: destroyed inside its WM_INITDIALOG, it never shows
// (ended there, it would: a box's template is visible, so it is shown right
// after WM_INITDIALOG all the same).
LRESULT CALLBACK GiveUpBoxOnClose(int code, WPARAM wParam, LPARAM lParam) {
  const auto* handled = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  if (code == HC_ACTION && handled->message == WM_INITDIALOG && CloseOnItsWay())
    DestroyWindow(handled->hwnd);
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Result messages have no owner, so the window stays usable meanwhile.
void ShowResult(const WaitingResult& result) {
  HHOOK watch =
      SetWindowsHookExW(WH_CALLWNDPROCRET, GiveUpBoxOnClose, nullptr, GetCurrentThreadId());
  MessageBoxW(nullptr, result.text.c_str(), result.title, MB_OK | result.icon | MB_TOPMOST);
  if (watch) UnhookWindowsHookEx(watch);
}

}  // namespace

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the two halves of one message
void FinishConversion(uint32_t resultCode, LPARAM postedJob) {
  // Only a job's own result ends it: any program may post this message.
  const std::unique_ptr<ConversionJob> job = TakeJob(postedJob);
  if (!job) return;
  StopBlinking();
  LeaveBusyState();
  if (resultsHeldBack) return;
  const wchar_t* problem = resultCode == kResultSuccess ? OutputProblemText(job->output) : nullptr;
  const bool success = ClassifyResult(resultCode) == ResultKind::kSuccess && !problem;
  std::wstring text =
      problem ? std::wstring(kConverterErrorText) + L"\n\n" + problem : ResultText(resultCode);
  if (!success && !job->converterLines.empty())
    text += L"\n\n" + DamagedInputNote(job->converterLines) + job->converterLines;
  if (success) text += EndsEarlyNote(job->convertedLength, job->inputDuration);
  waitingResults.push_back({text, success ? kSuccessTitle : kErrorTitle,
                            static_cast<UINT>(success ? MB_ICONINFORMATION : MB_ICONERROR)});
  // A timer comes only once every message and input already queued has been
  // handled: a close on its way goes first, and then no box appears.
  SetTimer(hWnd, kResultTimerId, USER_TIMER_MINIMUM, nullptr);
}

void ShowWaitingResults() {
  KillTimer(hWnd, kResultTimerId);
  // Each box runs a loop of its own, in which a later result may show its
  // box before this one is closed.
  while (!CloseOnItsWay() && !waitingResults.empty()) {
    const WaitingResult result = waitingResults.front();
    waitingResults.erase(waitingResults.begin());
    ShowResult(result);
  }
}

void HoldBackResults() {
  resultsHeldBack = true;
  waitingResults.clear();
}
