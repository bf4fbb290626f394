#include "conversion_result.h"

#include <memory>
#include <string>

#include "busy_state.h"
#include "job_registry.h"
#include "job_rules.h"

namespace {

// Result messages have no owner, so the window stays usable meanwhile.
void ShowResult(const std::wstring& text, const wchar_t* title, UINT icon) {
  MessageBoxW(nullptr, text.c_str(), title, MB_OK | icon | MB_TOPMOST);
}

std::wstring ResultText(uint32_t code) {
  switch (ClassifyResult(code)) {
    case ResultKind::kSuccess: return L"Conversione completata.";
    case ResultKind::kConverterError:
      return L"Errore durante la conversione (ffmpeg). Controlla l'output di ffmpeg.";
    case ResultKind::kNotStarted:
      return L"Impossibile avviare ffmpeg.exe. Verifica che ffmpeg sia accessibile nel PATH.";
    case ResultKind::kCrashed:
      return L"ffmpeg.exe si è chiuso in modo imprevisto (codice " + ResultCodeText(code) + L").";
    case ResultKind::kMissingDlls:
      return L"Questo ffmpeg.exe non può partire: mancano le DLL che devono stare nella sua "
             L"cartella (codice " +
             ResultCodeText(code) + L"). Usa l'ffmpeg.exe fornito con Quirn Brivane.";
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
  ShowResult(text, success ? L"Successo" : L"Errore", success ? MB_ICONINFORMATION : MB_ICONERROR);
}
