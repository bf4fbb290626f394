// Starts one command the way the product starts its converter (hidden, no
// inherited handles, this program's environment), waits for it and exits
// with its exit code, so tests can see what a Windows caller sees.
//
//   qb_launch.exe APP CMDLINE [CWD]
//
// APP is the application name for CreateProcessW, or "-" for none (then the
// first word of CMDLINE is searched the standard way). Prints
// "exit=<decimal> hex=<hex>" on stdout. Exits with 200 when CreateProcessW
// fails (printing "start-failed=<GetLastError>" and, on the next line,
// "reason=<the system's text for it, as UTF-8, line breaks trimmed>"), 201
// when the exit code cannot be read. With QB_LAUNCH_ERROR_MODE=<decimal> in
// its environment it sets that error mode before the start, so a test can
// see whether the platform hands it on.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// FormatMessageW's text for an error, no inserts, without its line breaks.
std::string Reason(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring reason(text ? text : L"", text ? n : 0);
  LocalFree(text);
  while (!reason.empty() && (reason.back() == L'\r' || reason.back() == L'\n')) reason.pop_back();
  const int size = WideCharToMultiByte(CP_UTF8, 0, reason.data(), static_cast<int>(reason.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string bytes(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, reason.data(), static_cast<int>(reason.size()), bytes.data(),
                      size, nullptr, nullptr);
  return bytes;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fwprintf(stderr, L"usage: qb_launch APP CMDLINE [CWD]\n");
    return 64;
  }
  const wchar_t* app = std::wcscmp(argv[1], L"-") == 0 ? nullptr : argv[1];
  std::vector<wchar_t> cmd(argv[2], argv[2] + std::wcslen(argv[2]) + 1);
  const wchar_t* cwd = argc > 3 ? argv[3] : nullptr;
  wchar_t mode[16];
  const DWORD modeLength = GetEnvironmentVariableW(L"QB_LAUNCH_ERROR_MODE", mode, 16);
  if (modeLength > 0 && modeLength < 16) SetErrorMode(static_cast<UINT>(_wtoi(mode)));

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(app, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, cwd, &si, &pi)) {
    const DWORD error = GetLastError();
    std::printf("start-failed=%lu\nreason=%s\n", error, Reason(error).c_str());
    std::fflush(stdout);
    return 200;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  BOOL ok = GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  if (!ok) {
    std::printf("no-exit-code=%lu\n", GetLastError());
    std::fflush(stdout);
    return 201;
  }
  std::printf("exit=%lu hex=0x%08lX\n", code, code);
  std::fflush(stdout);
  return static_cast<int>(code);
}
