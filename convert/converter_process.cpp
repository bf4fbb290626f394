#include "converter_process.h"

#include <memory>
#include <vector>

#include "converter_job.h"
#include "converter_output.h"

namespace {

constexpr uint32_t kResultConverterError = 1;
constexpr uint32_t kResultNotStarted = 2;

// No console; suspended until it is in the converters' job; below normal
// priority, so the computer stays usable while it works. The error mode is
// the program's (no CREATE_DEFAULT_ERROR_MODE): Windows shows no error box
// of its own for the converter either.
constexpr DWORD kCreationFlags = CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT |
                                 CREATE_SUSPENDED | BELOW_NORMAL_PRIORITY_CLASS;

struct HandleCloser {
  void operator()(HANDLE h) const {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using Handle = std::unique_ptr<void, HandleCloser>;

Handle Inheritable(HANDLE h) {
  if (h != INVALID_HANDLE_VALUE) SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return Handle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

// Reads the pipe until every writer is gone, so a talkative converter never
// blocks on a full pipe.
void ReadToEnd(HANDLE pipe, std::string& output, const ConverterWatch& watch) {
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) && got > 0) {
    KeepOutputTail(output, chunk, got);
    if (watch.onOutput) watch.onOutput(chunk, got);
  }
}

// Windows' own text for why the converter could not be started, in the
// user's language, with the error's number beside it as Windows programs
// write it ("Access is denied. (5)"), as UTF-8 in place of the converter's
// output: the report shows it below its message as it shows what a
// converter wrote.
uint32_t NotStarted(DWORD error, std::string& output) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring reason(text ? text : L"", text ? length : 0);
  LocalFree(text);
  while (!reason.empty() && (reason.back() == L'\r' || reason.back() == L'\n')) reason.pop_back();
  // Texts such as "%1 is not a valid Win32 application." name the program.
  for (size_t at = reason.find(L"%1"); at != std::wstring::npos; at = reason.find(L"%1", at))
    reason.replace(at, 2, L"ffmpeg.exe");
  // The number is what a search or a support page finds, in any language.
  reason += (reason.empty() ? L"(" : L" (") + std::to_wstring(error) + L")";
  const int size = WideCharToMultiByte(CP_UTF8, 0, reason.data(), static_cast<int>(reason.size()),
                                       nullptr, 0, nullptr, nullptr);
  output.assign(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, reason.data(), static_cast<int>(reason.size()), &output[0], size,
                      nullptr, nullptr);
  return kResultNotStarted;
}

// Ending the converter closes its end of the pipe, which ends the read.
void CALLBACK EndConverter(PVOID process, BOOLEAN) { TerminateProcess(process, 1); }

}  // namespace

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): named as the header says
uint32_t RunConverter(const std::wstring& converter, const std::wstring& commandLine,
                      const std::wstring& currentDir, std::string& output,
                      const ConverterWatch& watch) {
  // Found nowhere: what Windows says of a missing file.
  if (converter.empty()) return NotStarted(ERROR_FILE_NOT_FOUND, output);
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, nullptr, 0)) return NotStarted(GetLastError(), output);
  Handle reader(readEnd);
  Handle writer = Inheritable(writeEnd);
  Handle input = Inheritable(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr));
  if (!input) return NotStarted(GetLastError(), output);

  // Only these two handles reach the converter, never the claimed output.
  HANDLE inherited[] = {input.get(), writer.get()};
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> listMemory(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listMemory.data());
  if (!InitializeProcThreadAttributeList(list, 1, 0, &size))
    return NotStarted(GetLastError(), output);
  const bool listed = UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                                inherited, sizeof inherited, nullptr, nullptr);

  STARTUPINFOEXW startup = {};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  startup.StartupInfo.wShowWindow = SW_HIDE;
  startup.StartupInfo.hStdInput = input.get();
  startup.StartupInfo.hStdOutput = writer.get();
  startup.StartupInfo.hStdError = writer.get();
  startup.lpAttributeList = list;

  // CreateProcessW may write into its command line.
  std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
  writable.push_back(L'\0');
  PROCESS_INFORMATION process = {};
  const BOOL started = listed && CreateProcessW(converter.c_str(), writable.data(), nullptr,
                                                nullptr, TRUE, kCreationFlags, nullptr,
                                                currentDir.empty() ? nullptr : currentDir.c_str(),
                                                &startup.StartupInfo, &process);
  const DWORD startError = GetLastError();
  DeleteProcThreadAttributeList(list);
  if (!started) return NotStarted(startError, output);
  // Our copies go, so the pipe ends when the converter's copy does.
  writer.reset();
  input.reset();
  // Wine 8 ignores the priority among the creation flags; set on the
  // suspended process it holds on Windows and Wine alike.
  SetPriorityClass(process.hProcess, BELOW_NORMAL_PRIORITY_CLASS);
  // Ended unrun when the program is stopping; then it ends as a failure.
  if (!AdmitConverter(process.hProcess)) TerminateProcess(process.hProcess, kResultConverterError);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);

  HANDLE limit = nullptr;
  if (watch.timeLimitMs)
    CreateTimerQueueTimer(&limit, nullptr, EndConverter, process.hProcess, watch.timeLimitMs, 0,
                          WT_EXECUTEONLYONCE);
  ReadToEnd(reader.get(), output, watch);
  // Waits for a callback under way, so the process handle outlives it.
  if (limit) DeleteTimerQueueTimer(nullptr, limit, INVALID_HANDLE_VALUE);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 0;
  const uint32_t result =
      GetExitCodeProcess(process.hProcess, &exitCode) ? exitCode : kResultConverterError;
  CloseHandle(process.hProcess);
  return result;
}
