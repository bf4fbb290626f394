#include "conversion_job.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "command_line.h"
#include "conversion_stop.h"
#include "converter_output.h"
#include "converter_process.h"
#include "converter_search.h"
#include "full_path.h"
#include "handles.h"
#include "job_progress.h"
#include "job_rules.h"
#include "output_claim.h"
#include "output_name.h"
#include "progress_feed.h"
#include "transposition.h"

namespace {

// What the worker owns while it runs: the request taken when the button was
// pressed, the claimed output, the folder the output was resolved in, and
// the window that receives the result. It comes back with the result, with
// the converter's last lines.
struct ConversionJob {
  ConversionRequest request;
  OutputClaim claim;
  std::wstring currentDir;
  HWND window;
  std::wstring converterLines;
  // Whoever sets it first keeps or removes the claim: the worker, or the
  // program's end when the worker takes too long.
  std::atomic<bool> claimSettled{false};
};

// Jobs handed to a worker and not yet reported, known to this thread alone:
// a result message names one of them, and anything else posted to the
// window is never taken for a job.
std::vector<ConversionJob*> runningJobs;

void ShowOwnedError(const wchar_t* text, const wchar_t* title, UINT icon) {
  MessageBoxW(hWnd, text, title, MB_OK | icon);
}

// Result messages have no owner, so the window stays usable meanwhile.
void ShowResult(const std::wstring& text, const wchar_t* title, UINT icon) {
  MessageBoxW(nullptr, text.c_str(), title, MB_OK | icon | MB_TOPMOST);
}

std::wstring ReadOutputField() {
  wchar_t buffer[kPathFieldChars + 1] = {};
  GetWindowTextW(hOutput, buffer, static_cast<int>(kPathFieldChars + 1));
  return buffer;
}

std::wstring CurrentDir() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return L"";
  std::wstring dir(size, L'\0');
  const DWORD length = GetCurrentDirectoryW(size, &dir[0]);
  if (length == 0 || length >= size) return L"";
  dir.resize(length);
  return dir;
}

void EnterBusyState() {
  ShowWindow(hProgressText, SW_SHOW);
  SetTimer(hWnd, kProgressTimerId, 500, nullptr);
  EnableWindow(hConvert, FALSE);
}

// The job behind a result message, taken back from the running ones; none
// when the message names no job of ours.
std::unique_ptr<ConversionJob> TakeJob(LPARAM report) {
  const auto at =
      std::find(runningJobs.begin(), runningJobs.end(), reinterpret_cast<ConversionJob*>(report));
  if (report == 0 || at == runningJobs.end()) return nullptr;
  std::unique_ptr<ConversionJob> job(*at);
  runningJobs.erase(at);
  return job;
}

ConversionJob* FindJob(LPARAM report) {
  const auto at =
      std::find(runningJobs.begin(), runningJobs.end(), reinterpret_cast<ConversionJob*>(report));
  return report == 0 || at == runningJobs.end() ? nullptr : *at;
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

void RunFFmpegThread() {
  ConversionRequest request{GetInputPath(), ReadOutputField(), pitch};
  if (request.inputPath.empty()) {
    ShowOwnedError(L"Seleziona un file video.", L"Errore", MB_ICONWARNING);
    return;
  }
  if (request.pitch == 0) {
    ShowOwnedError(L"Imposta tonalità diversa da 0.", L"Errore", MB_ICONWARNING);
    return;
  }
  if (SamePathText(request.inputPath, request.outputPath)) {
    ShowOwnedError(
        L"Il percorso di input e di output sono identici. Scegli un nome di file "
        L"diverso per l'output.",
        L"Errore di Sovrascrittura", MB_ICONERROR);
    return;
  }
  // The output is resolved and claimed now, against the current folder of
  // this moment, which the converter is then started in: the file dialog
  // may move it meanwhile. An existing file is never written over.
  auto job = std::make_unique<ConversionJob>();
  job->currentDir = CurrentDir();
  switch (ClaimOutput(request.outputPath, job->claim)) {
    case ClaimResult::kClaimed: break;
    case ClaimResult::kExists:
      ShowOwnedError(L"Il file di output esiste già. Scegli un nome di file diverso per l'output.",
                     L"Errore di Sovrascrittura", MB_ICONERROR);
      return;
    case ClaimResult::kCannotCreate:
      ShowOwnedError(
          L"Impossibile creare il file di output. Controlla che la cartella esista e che tu "
          L"possa scriverci.",
          L"Errore", MB_ICONERROR);
      return;
  }
  // The converter gets the claimed path and the input resolved in the same
  // folder, so it reads and writes exactly the files checked here.
  job->request = {LongFormOf(FullPathOf(request.inputPath)), job->claim.path, request.pitch};
  job->window = hWnd;

  EnterBusyState();
  HANDLE thread = CreateThread(nullptr, 0, RunFFmpegProcess, job.get(), 0, nullptr);
  if (thread) {
    runningJobs.push_back(job.release());  // the worker has it until it reports
    KeepWorker(thread);                    // waited for if the program ends first
    return;
  }
  RemoveClaimedOutput(job->claim);  // nothing will ever write it
  KillTimer(hWnd, kProgressTimerId);
  ShowOwnedError(L"Errore nell'avviare il thread di conversione.", L"Errore Interno", MB_ICONERROR);
  ShowWindow(hProgressText, SW_HIDE);
  EnableWindow(hConvert, TRUE);
}

DWORD WINAPI RunFFmpegProcess(LPVOID parameter) {
  auto* job = static_cast<ConversionJob*>(parameter);
  const std::wstring converter = FindConverter();
  ProgressFeed feed;
  feed.window = job->window;
  feed.job = reinterpret_cast<LPARAM>(job);
  if (!converter.empty())
    feed.duration =
        ProbeDuration(converter, job->request.inputPath, job->currentDir, job->request.picture);
  ConverterWatch watch;
  watch.onOutput = [&feed](const char* data, size_t size) { FeedProgress(feed, data, size); };
  std::string output;
  const uint32_t result =
      RunConverter(converter, BuildFFmpegCommandLine(job->request), job->currentDir, output, watch);
  // Gone before the message shows: an empty or unplayable file would only
  // block the next try with the same name.
  // Not ours any more when the program, ending, has removed it.
  const bool ours = !job->claimSettled.exchange(true);
  if (ours && result == 0)
    KeepClaimedOutput(job->claim);
  else if (ours)
    RemoveClaimedOutput(job->claim);
  job->converterLines = ConverterReportLines(output);
  // The job goes back to the window's thread with the result.
  PostMessageW(job->window, WM_CONVERSION_DONE, result, reinterpret_cast<LPARAM>(job));
  return 0;
}

bool IsRunningJob(LPARAM report) { return FindJob(report) != nullptr; }

void BlinkProgressText() {
  const bool shown = GetWindowLongPtrW(hProgressText, GWL_STYLE) & WS_VISIBLE;
  ShowWindow(hProgressText, shown ? SW_HIDE : SW_SHOW);
  InvalidateRect(hProgressText, nullptr, TRUE);
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the two halves of one message
void FinishConversion(uint32_t resultCode, LPARAM report) {
  const std::unique_ptr<ConversionJob> job = TakeJob(report);
  KillTimer(hWnd, kProgressTimerId);
  ShowWindow(hProgressText, SW_HIDE);
  ClearJobProgress();
  EnableWindow(hConvert, TRUE);
  std::wstring text = ResultText(resultCode);
  if (resultCode != 0 && job && !job->converterLines.empty()) text += L"\n\n" + job->converterLines;
  const bool success = ClassifyResult(resultCode) == ResultKind::kSuccess;
  ShowResult(text, success ? L"Successo" : L"Errore", success ? MB_ICONINFORMATION : MB_ICONERROR);
}

void RemoveOutputsOfStuckJobs() {
  for (ConversionJob* job : runningJobs)
    if (!job->claimSettled.exchange(true)) RemoveClaimedOutput(job->claim);
}
