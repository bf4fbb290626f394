// Runs a converter on one request with the command line the program builds
// for it, so a test sees what the shipped converter does with it.
//
//   qb_convert_line.exe CONVERTER INPUT OUTPUT PITCH [--print]
//                       [--description FILE]
//
// --description: FILE holds the converter's description of INPUT (what the
// program's probe reads), so the line is the one the program builds for
// that picture (HDR, frame rate) and that sound (surround).
//
// Prints one JSON line with the command line, the arguments Windows splits
// it into and what the program makes of OUTPUT's name (output_kind: video,
// sound or unwritable, which the program refuses at the press); then, unless --print, starts
// CONVERTER with that line (standard input NUL, its output on this program's standard error),
// waits, prints {"exit":N,"wall_ms":T} and exits with the converter's exit code, or 200 when it
// cannot start.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ffmpeg_line.h"
#include "utf8.h"

namespace {

std::string Quote(const std::wstring& w) {
  std::string out = "\"";
  for (const char c : Utf8(w)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// How the converter itself reads its arguments: FFmpeg splits its command
// line with CommandLineToArgvW on Windows.
std::vector<std::wstring> Split(const std::wstring& line) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(line.c_str(), &argc);
  std::vector<std::wstring> out(argv, argv + (argv ? argc : 0));
  LocalFree(argv);
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 5) {
    std::fwprintf(stderr,
                  L"usage: qb_convert_line CONVERTER INPUT OUTPUT PITCH [--print] "
                  L"[--description FILE]\n");
    return 64;
  }
  bool printOnly = false;
  ConversionRequest request{argv[2], argv[3], _wtoi(argv[4])};
  for (int i = 5; i < argc; ++i) {
    if (std::wcscmp(argv[i], L"--print") == 0) {
      printOnly = true;
    } else if (std::wcscmp(argv[i], L"--description") == 0 && i + 1 < argc) {
      std::ifstream in(argv[++i], std::ios::binary);
      if (!in) {
        std::fwprintf(stderr, L"qb_convert_line: cannot read %ls\n", argv[i]);
        return 64;
      }
      std::ostringstream text;
      text << in.rdbuf();
      request.picture = ParsePictureFacts(text.str());
      request.sound = ParseSoundFacts(text.str());
    } else {
      std::fwprintf(stderr, L"qb_convert_line: unknown argument %ls\n", argv[i]);
      return 64;
    }
  }
  const std::wstring line = BuildFFmpegCommandLine(request);
  std::string args;
  for (const std::wstring& a : Split(line)) args += (args.empty() ? "" : ",") + Quote(a);
  const OutputKind kind = OutputKindOf(request.outputPath);
  const char* kindName = kind == OutputKind::kVideo       ? "video"
                         : kind == OutputKind::kSoundOnly ? "sound"
                                                          : "unwritable";
  std::printf("{\"command_line\":%s,\"argv\":[%s],\"output_kind\":\"%s\"}\n", Quote(line).c_str(),
              args.c_str(), kindName);
  std::fflush(stdout);
  if (printOnly) return 0;

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = nul;
  si.hStdOutput = GetStdHandle(STD_ERROR_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  std::vector<wchar_t> cmd(line.begin(), line.end());
  cmd.push_back(L'\0');
  LARGE_INTEGER freq, t0, t1;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&t0);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(argv[1], cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    std::printf("{\"start_failed\":%lu}\n", GetLastError());
    return 200;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  QueryPerformanceCounter(&t1);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  CloseHandle(nul);
  std::printf(
      "{\"exit\":%lu,\"wall_ms\":%.3f}\n", code,
      1000.0 * static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(freq.QuadPart));
  std::fflush(stdout);
  return static_cast<int>(code);
}
