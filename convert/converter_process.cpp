#include "converter_process.h"

#include <memory>
#include <vector>

#include "converter_output.h"

namespace {

constexpr uint32_t kResultConverterError = 1;
constexpr uint32_t kResultNotStarted = 2;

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

// Ending the converter closes its end of the pipe, which ends the read.
void CALLBACK EndConverter(PVOID process, BOOLEAN) { TerminateProcess(process, 1); }

}  // namespace

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): named as the header says
uint32_t RunConverter(const std::wstring& converter, const std::wstring& commandLine,
                      const std::wstring& currentDir, std::string& output,
                      const ConverterWatch& watch) {
  if (converter.empty()) return kResultNotStarted;
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, nullptr, 0)) return kResultNotStarted;
  Handle reader(readEnd);
  Handle writer = Inheritable(writeEnd);
  Handle input = Inheritable(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr));
  if (!input) return kResultNotStarted;

  // Only these two handles reach the converter, never the claimed output.
  HANDLE inherited[] = {input.get(), writer.get()};
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> listMemory(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listMemory.data());
  if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return kResultNotStarted;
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
  const BOOL started =
      listed && CreateProcessW(converter.c_str(), writable.data(), nullptr, nullptr, TRUE,
                               CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                               currentDir.empty() ? nullptr : currentDir.c_str(),
                               &startup.StartupInfo, &process);
  DeleteProcThreadAttributeList(list);
  if (!started) return kResultNotStarted;
  // Our copies go, so the pipe ends when the converter's copy does.
  writer.reset();
  input.reset();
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
