#include "conversion_job.h"

#include <memory>
#include <string>
#include <vector>

#include "command_line.h"
#include "converter_search.h"
#include "handles.h"
#include "job_rules.h"
#include "output_name.h"
#include "transposition.h"

namespace {

// What the worker owns: the request taken when the button was pressed, and
// the window that receives the result code.
struct ConversionJob {
  ConversionRequest request;
  HWND window;
};

constexpr uint32_t kResultConverterError = 1;
constexpr uint32_t kResultNotStarted = 2;

void ShowOwnedError(const wchar_t* text, const wchar_t* title, UINT icon) {
  MessageBoxW(hWnd, text, title, MB_OK | icon);
}

// Result messages have no owner, so the window stays usable meanwhile.
void ShowResult(const wchar_t* text, const wchar_t* title, UINT icon) {
  MessageBoxW(nullptr, text, title, MB_OK | icon | MB_TOPMOST);
}

std::wstring ReadOutputField() {
  wchar_t buffer[kPathFieldChars + 1] = {};
  GetWindowTextW(hOutput, buffer, static_cast<int>(kPathFieldChars + 1));
  return buffer;
}

bool PathExists(const std::wstring& path) {
  return !path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The output path as the converter resolves it, against the current
// directory that it inherits; taken before it starts, since the file dialog
// moves that directory. Empty when there is none.
std::wstring FullPath(const std::wstring& path) {
  if (path.empty()) return L"";
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return L"";
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), size, &full[0], nullptr);
  if (length == 0 || length >= size) return L"";
  full.resize(length);
  return full;
}

// The converter opens its output before it can fail, so a failed run leaves
// an empty or unplayable file, which would then block the next try. The start
// checks refuse an output that exists, so whatever file stands there now was
// made by this job's converter. A folder is never removed.
void RemoveFailedOutput(const std::wstring& fullPath) {
  if (fullPath.empty()) return;
  const DWORD attributes = GetFileAttributesW(fullPath.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  DeleteFileW(fullPath.c_str());
}

void EnterBusyState() {
  ShowWindow(hProgressText, SW_SHOW);
  SetTimer(hWnd, kProgressTimerId, 500, nullptr);
  EnableWindow(hConvert, FALSE);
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
  // The converter would ask on its hidden console whether to overwrite, and
  // wait for ever; this also stops another spelling of the input path.
  if (PathExists(request.outputPath)) {
    ShowOwnedError(L"Il file di output esiste già. Scegli un nome di file diverso per l'output.",
                   L"Errore di Sovrascrittura", MB_ICONERROR);
    return;
  }

  EnterBusyState();
  auto job = std::make_unique<ConversionJob>(ConversionJob{std::move(request), hWnd});
  HANDLE thread = CreateThread(nullptr, 0, RunFFmpegProcess, job.get(), 0, nullptr);
  if (thread) {
    job.release();  // the worker owns it now
    CloseHandle(thread);
    return;
  }
  KillTimer(hWnd, kProgressTimerId);
  ShowOwnedError(L"Errore nell'avviare il thread di conversione.", L"Errore Interno", MB_ICONERROR);
  ShowWindow(hProgressText, SW_HIDE);
  EnableWindow(hConvert, TRUE);
}

DWORD WINAPI RunFFmpegProcess(LPVOID parameter) {
  std::unique_ptr<ConversionJob> job(static_cast<ConversionJob*>(parameter));
  const std::wstring line = BuildFFmpegCommandLine(job->request);
  std::vector<wchar_t> writable(line.begin(), line.end());
  writable.push_back(L'\0');  // CreateProcessW may write into its command line

  uint32_t result = kResultConverterError;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process = {};
  const std::wstring converter = FindConverter();
  const std::wstring output = FullPath(job->request.outputPath);
  if (!converter.empty() && CreateProcessW(converter.c_str(), writable.data(), nullptr, nullptr,
                                           FALSE, 0, nullptr, nullptr, &startup, &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode;
    if (GetExitCodeProcess(process.hProcess, &exitCode)) result = exitCode;
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    if (result != 0) RemoveFailedOutput(output);
  } else {
    // Nothing was started, so nothing at the output path is this job's.
    result = kResultNotStarted;
  }
  PostMessageW(job->window, WM_CONVERSION_DONE, result, 0);
  return 0;
}

void BlinkProgressText() {
  const bool shown = GetWindowLongPtrW(hProgressText, GWL_STYLE) & WS_VISIBLE;
  ShowWindow(hProgressText, shown ? SW_HIDE : SW_SHOW);
  InvalidateRect(hProgressText, nullptr, TRUE);
}

void FinishConversion(uint32_t resultCode) {
  KillTimer(hWnd, kProgressTimerId);
  ShowWindow(hProgressText, SW_HIDE);
  EnableWindow(hConvert, TRUE);
  switch (resultCode) {
    case 0: ShowResult(L"Conversione completata.", L"Successo", MB_ICONINFORMATION); break;
    case kResultConverterError:
      ShowResult(L"Errore durante la conversione (ffmpeg). Controlla l'output di ffmpeg.",
                 L"Errore", MB_ICONERROR);
      break;
    case kResultNotStarted:
      ShowResult(L"Impossibile avviare ffmpeg.exe. Verifica che ffmpeg sia accessibile nel PATH.",
                 L"Errore", MB_ICONERROR);
      break;
    default: ShowResult(FailureCodeText(resultCode).c_str(), L"Errore", MB_ICONERROR); break;
  }
}
