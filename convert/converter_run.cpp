#include "converter_run.h"

#include <atomic>
#include <memory>
#include <vector>

#include "converter_output.h"
#include "results.h"

namespace {

// Finding the converter.

constexpr wchar_t kConverterName[] = L"ffmpeg.exe";

bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// "C:\x" or "\\server\share": a relative entry would resolve against the
// current directory.
bool IsAbsolute(const std::wstring& dir) {
  if (dir.size() >= 3 && dir[1] == L':' && (dir[2] == L'\\' || dir[2] == L'/')) return true;
  return dir.size() >= 2 && (dir[0] == L'\\' || dir[0] == L'/') &&
         (dir[1] == L'\\' || dir[1] == L'/');
}

std::wstring InDir(std::wstring dir) {
  if (!dir.empty() && dir.back() != L'\\' && dir.back() != L'/') dir += L'\\';
  return dir + kConverterName;
}

std::wstring ProgramDir() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return L"";
    if (n < buffer.size()) {
      std::wstring path(buffer.data(), n);
      const size_t slash = path.find_last_of(L"\\/");
      return slash == std::wstring::npos ? L"" : path.substr(0, slash);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::wstring SystemDir(UINT(WINAPI* get)(LPWSTR, UINT)) {
  wchar_t buffer[MAX_PATH];
  const UINT n = get(buffer, MAX_PATH);
  return (n > 0 && n < MAX_PATH) ? std::wstring(buffer, n) : L"";
}

std::vector<std::wstring> PathEntries() {
  std::vector<std::wstring> entries;
  const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (size == 0) return entries;
  std::wstring path(size, L'\0');
  path.resize(GetEnvironmentVariableW(L"PATH", &path[0], size));
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(L';', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring entry = path.substr(start, end - start);
    if (entry.size() >= 2 && entry.front() == L'"' && entry.back() == L'"')
      entry = entry.substr(1, entry.size() - 2);
    if (IsAbsolute(entry)) entries.push_back(entry);
    start = end + 1;
  }
  return entries;
}

// The kill-on-close group.

// The exit code a stopped converter ends with; nobody reports it.
constexpr UINT kStoppedExitCode = 1;

// The group is a job object made with JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE and
// never closed by the program, so Windows ends every converter when the
// program ends, however it ends: closed, crashed or ended from Task Manager.
INIT_ONCE groupOnce = INIT_ONCE_STATIC_INIT;
HANDLE killGroup;  // set once; closed only by the end of the process
std::atomic<bool> stopping{false};

// Converters the group could not take (none could be made, or Windows
// refused one), each by a handle of their own, so that the stop still ends
// them; only the program's own end reaches them then, not a crash or Task
// Manager. Workers add to it while the stop may walk it.
SRWLOCK outsideLock = SRWLOCK_INIT;
std::vector<HANDLE> outsideGroup;

void KeepOutsideGroup(HANDLE process) {
  HANDLE own = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &own,
                       PROCESS_TERMINATE | SYNCHRONIZE, FALSE, 0))
    return;
  AcquireSRWLockExclusive(&outsideLock);
  // Those that have ended are let go meanwhile.
  for (auto at = outsideGroup.begin(); at != outsideGroup.end();) {
    if (WaitForSingleObject(*at, 0) != WAIT_OBJECT_0) {
      ++at;
      continue;
    }
    CloseHandle(*at);
    at = outsideGroup.erase(at);
  }
  outsideGroup.push_back(own);
  ReleaseSRWLockExclusive(&outsideLock);
}

BOOL CALLBACK CreateKillGroup(PINIT_ONCE, PVOID, PVOID*) {
  // No security attributes: the handle is not inheritable, so no converter
  // holds the group open after the program.
  HANDLE made = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (made &&
      !SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    CloseHandle(made);
    made = nullptr;
  }
  killGroup = made;
  return TRUE;
}

HANDLE KillGroup() {
  InitOnceExecuteOnce(&groupOnce, CreateKillGroup, nullptr, nullptr);
  return killGroup;
}

// Puts a converter, created suspended, into the kill-on-close group before
// it can run. False when the converters are being stopped: then it must not
// run. A converter the group cannot take runs without it, kept by its handle.
bool AdmitConverter(HANDLE suspendedProcess) {
  HANDLE group = KillGroup();
  if (!group || !AssignProcessToJobObject(group, suspendedProcess))
    KeepOutsideGroup(suspendedProcess);
  // Read after the assignment: a stop that comes later ends it through the
  // group or its handle, one that came earlier is seen here.
  return !stopping.load();
}

// Whether the converters are being stopped: then none is to be started.
bool ConvertersStopping() { return stopping.load(); }

// The run.

// No console; suspended until it is in the kill-on-close group; below normal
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

// Once the converter has ended, what is still in the pipe is read for this
// long at most: a process it started may hold the pipe open for ever.
constexpr DWORD kDrainMs = 2000;
constexpr DWORD kPipeBufferBytes = 64 * 1024;

// The converter's output pipe. The read end is overlapped, so that its read
// can stop when the converter has ended and not only when every writer is
// gone; the write end, for the converter, is a plain one.
bool CreateOutputPipe(Handle& reader, HANDLE& writeEnd) {
  static std::atomic<unsigned> serial{0};
  const std::wstring name = L"\\\\.\\pipe\\QuirnBrivane-" + std::to_wstring(GetCurrentProcessId()) +
                            L"-" + std::to_wstring(serial++);
  reader.reset(CreateNamedPipeW(
      name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 0, kPipeBufferBytes, 0, nullptr));
  if (!reader) return false;
  writeEnd = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  return writeEnd != INVALID_HANDLE_VALUE;
}

// Waits for a read under way; once the converter has ended, until drainEnd
// at most. False when it had to be given up.
bool AwaitRead(HANDLE pipe, OVERLAPPED& io, HANDLE process, ULONGLONG& drainEnd) {
  for (;;) {
    if (!drainEnd) {
      HANDLE both[] = {io.hEvent, process};
      if (WaitForMultipleObjects(2, both, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return true;
      drainEnd = GetTickCount64() + kDrainMs;
      continue;
    }
    const ULONGLONG now = GetTickCount64();
    const DWORD left = now < drainEnd ? static_cast<DWORD>(drainEnd - now) : 0;
    if (WaitForSingleObject(io.hEvent, left) != WAIT_TIMEOUT) return true;
    CancelIo(pipe);
    return false;
  }
}

// Reads the pipe until every writer is gone, or until a little after the
// converter's end, so a talkative converter never blocks on a full pipe and
// a converter's child never keeps the job from its result.
void ReadUntilEnded(HANDLE pipe, HANDLE process, std::string& output, const ConverterWatch& watch) {
  char chunk[4096];
  OVERLAPPED io = {};
  io.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!io.hEvent) return;
  Handle event(io.hEvent);
  ULONGLONG drainEnd = 0;  // 0: the converter still runs
  for (;;) {
    ResetEvent(io.hEvent);
    DWORD got = 0;
    // A pipe whose writers are all gone fails at once (ERROR_BROKEN_PIPE).
    if (!ReadFile(pipe, chunk, sizeof chunk, nullptr, &io) && GetLastError() != ERROR_IO_PENDING)
      return;
    const bool done = AwaitRead(pipe, io, process, drainEnd);
    // After a cancel, this waits for the read to give up, keeping what came.
    if (!GetOverlappedResult(pipe, &io, &got, TRUE) && got == 0) return;
    if (got > 0) {
      KeepOutputTail(output, chunk, got);
      if (watch.onOutput) watch.onOutput(chunk, got);
    }
    if (!done || got == 0) return;
    if (drainEnd && GetTickCount64() >= drainEnd) return;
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
    reason.replace(at, 2, kConverterName);
  // The number is what a search or a support page finds, in any language.
  reason += (reason.empty() ? L"(" : L" (") + std::to_wstring(error) + L")";
  const int size = WideCharToMultiByte(CP_UTF8, 0, reason.data(), static_cast<int>(reason.size()),
                                       nullptr, 0, nullptr, nullptr);
  output.assign(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, reason.data(), static_cast<int>(reason.size()), &output[0], size,
                      nullptr, nullptr);
  return kResultNotStarted;
}

// Ending the converter ends the read.
void CALLBACK EndConverter(PVOID process, BOOLEAN) { TerminateProcess(process, 1); }

}  // namespace

std::wstring FindConverter() {
  std::vector<std::wstring> dirs = {ProgramDir(), SystemDir(GetSystemDirectoryW),
                                    SystemDir(GetWindowsDirectoryW)};
  for (const std::wstring& entry : PathEntries()) dirs.push_back(entry);
  for (const std::wstring& dir : dirs) {
    if (dir.empty()) continue;
    std::wstring candidate = InDir(dir);  // not const: returned by move
    if (IsFile(candidate)) return candidate;
  }
  return L"";
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): named as the header says
uint32_t RunConverter(const std::wstring& converter, const std::wstring& commandLine,
                      const std::wstring& currentDir, std::string& output,
                      const ConverterWatch& watch) {
  // Found nowhere: what Windows says of a missing file.
  if (converter.empty()) return NotStarted(ERROR_FILE_NOT_FOUND, output);
  // The program is closing: a worker that was still probing starts nothing
  // more, and its job ends as a failure nobody sees.
  if (ConvertersStopping()) return kResultConverterError;
  Handle reader;
  HANDLE writeEnd = INVALID_HANDLE_VALUE;
  if (!CreateOutputPipe(reader, writeEnd)) return NotStarted(GetLastError(), output);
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
  ReadUntilEnded(reader.get(), process.hProcess, output, watch);
  // Waits for a callback under way, so the process handle outlives it.
  if (limit) DeleteTimerQueueTimer(nullptr, limit, INVALID_HANDLE_VALUE);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 0;
  const uint32_t result =
      GetExitCodeProcess(process.hProcess, &exitCode) ? exitCode : kResultConverterError;
  CloseHandle(process.hProcess);
  return result;
}

void StopConverters() {
  stopping.store(true);
  HANDLE group = KillGroup();
  if (group) TerminateJobObject(group, kStoppedExitCode);
  AcquireSRWLockExclusive(&outsideLock);
  for (HANDLE process : outsideGroup) TerminateProcess(process, kStoppedExitCode);
  ReleaseSRWLockExclusive(&outsideLock);
}
