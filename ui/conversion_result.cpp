#include "conversion_result.h"

#include <memory>
#include <string>

#include "busy_state.h"
#include "job_registry.h"
#include "job_rules.h"
#include "texts.h"

namespace {

// Result messages have no owner, so the window stays usable meanwhile.
void ShowResult(const std::wstring& text, const wchar_t* title, UINT icon) {
  MessageBoxW(nullptr, text.c_str(), title, MB_OK | icon | MB_TOPMOST);
}

std::wstring ResultText(uint32_t code) {
  switch (ClassifyResult(code)) {
    case ResultKind::kSuccess: return kDoneText;
    case ResultKind::kConverterError: return kConverterErrorText;
    case ResultKind::kNotStarted: return kNotStartedText;
    case ResultKind::kCrashed: return kCrashedStart + ResultCodeText(code) + kCrashedEnd;
    case ResultKind::kMissingDlls:
      return kMissingDllsStart + ResultCodeText(code) + kMissingDllsEnd;
    case ResultKind::kOtherCode: break;
  }
  return FailureCodeText(code);
}

}  // namespace

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the two halves of one message
void FinishConversion(uint32_t resultCode, LPARAM report) {
  const std::unique_ptr<ConversionJob> job = TakeJob(report);
  StopBlinking();
  LeaveBusyState();
  std::wstring text = ResultText(resultCode);
  if (resultCode != 0 && job && !job->converterLines.empty()) text += L"\n\n" + job->converterLines;
  const bool success = ClassifyResult(resultCode) == ResultKind::kSuccess;
  ShowResult(text, success ? kSuccessTitle : kErrorTitle,
             success ? MB_ICONINFORMATION : MB_ICONERROR);
}
