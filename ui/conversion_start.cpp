#include "conversion_start.h"

#include <windows.h>

#include <memory>
#include <string>
#include <utility>

#include "busy_state.h"
#include "ffmpeg_line.h"
#include "handles.h"
#include "job.h"
#include "output_field.h"
#include "output_name.h"
#include "pitch.h"
#include "texts.h"

namespace {

// The checks' boxes are owned by the window, which they block meanwhile.
void ShowOwnedError(const wchar_t* text, const wchar_t* title, UINT icon) {
  MessageBoxW(hWnd, text, title, MB_OK | icon);
}

}  // namespace

void RunFFmpegThread() {
  ConversionRequest request{GetInputPath(), GetOutputPath(), pitch};
  if (request.inputPath.empty()) {
    ShowOwnedError(kNoInputText, kErrorTitle, MB_ICONWARNING);
    return;
  }
  if (request.pitch == 0) {
    ShowOwnedError(kNoShiftText, kErrorTitle, MB_ICONWARNING);
    return;
  }
  if (SamePathText(request.inputPath, request.outputPath)) {
    ShowOwnedError(kSamePathsText, kOverwriteTitle, MB_ICONERROR);
    return;
  }
  // The converter would fail on it only after the probe and its own start.
  if (OutputKindOf(request.outputPath) == OutputKind::kUnwritable) {
    ShowOwnedError(kUnwritableOutputText, kErrorTitle, MB_ICONWARNING);
    return;
  }
  ClaimResult claimed = ClaimResult::kCannotCreate;
  std::unique_ptr<ConversionJob> job = PrepareJob(request, hWnd, claimed);
  switch (claimed) {
    case ClaimResult::kClaimed: break;
    case ClaimResult::kExists:
      ShowOwnedError(kOutputExistsText, kOverwriteTitle, MB_ICONERROR);
      return;
    case ClaimResult::kCannotCreate:
      ShowOwnedError(kCannotCreateOutputText, kErrorTitle, MB_ICONERROR);
      return;
  }

  EnterBusyState();
  if (StartWorker(std::move(job))) return;
  StopBlinking();
  ShowOwnedError(kNoThreadText, kInternalErrorTitle, MB_ICONERROR);
  LeaveBusyState();
}
