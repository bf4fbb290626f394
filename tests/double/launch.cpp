// Starts one command the way the product starts its converter (hidden, no
// inherited handles, this program's environment), waits for it and exits
// with its exit code, so tests can see what a Windows caller sees.
//
//   qb_launch.exe APP CMDLINE [CWD]
//
// APP is the application name for CreateProcessW, or "-" for none (then the
// first word of CMDLINE is searched the standard way). Prints
// "exit=<decimal> hex=<hex>" on stdout. Exits with 200 when CreateProcessW
// fails (printing "start-failed=<GetLastError>"), 201 when the exit code
// cannot be read.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <vector>

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fwprintf(stderr, L"usage: qb_launch APP CMDLINE [CWD]\n");
    return 64;
  }
  const wchar_t* app = std::wcscmp(argv[1], L"-") == 0 ? nullptr : argv[1];
  std::vector<wchar_t> cmd(argv[2], argv[2] + std::wcslen(argv[2]) + 1);
  const wchar_t* cwd = argc > 3 ? argv[3] : nullptr;

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(app, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, cwd, &si, &pi)) {
    std::printf("start-failed=%lu\n", GetLastError());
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
