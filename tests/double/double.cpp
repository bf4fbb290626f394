// Test double of the converter: records how it was started, then behaves as
// its environment or its control file tells it (see README.md).
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kHoldPipe[] = L"--hold-pipe";
constexpr char kHeldText[] = "ffmpeg-double output\n";

struct Settings {
  std::wstring log;
  DWORD exitCode = 0;
  DWORD sleepMs = 0;
  std::wstring waitFile;
  DWORD waitTimeoutMs = INFINITE;
  bool crash = false;
  DWORD spamKb = 0;
  bool touchOutput = false;
  bool touchOutputLate = false;
  bool noOutput = false;
  std::wstring endFile;
  DWORD holdPipeMs = 0;
  std::wstring say;
  DWORD sayEveryMs = 0;
  // A run on the input alone (no output named) is a probe, with settings of
  // its own, so that a test can give the probe and the conversion each
  // their part.
  std::wstring probeLog;
  std::wstring duration;
  std::wstring video = L"h264 (High), yuv420p, 640x360, 25 fps";
  DWORD probeExit = 1;
  DWORD probeSleepMs = 0;
  std::wstring probeEndFile;
  // A description this many KB longer, before and after its Duration line,
  // as a file with many tags, streams or chapters gives.
  DWORD probeHeadKb = 0;
  DWORD probeTailKb = 0;
};

std::wstring ModulePath() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n < buf.size()) return std::wstring(buf.data(), n);
    buf.resize(buf.size() * 2);
  }
}

std::wstring Beside(const std::wstring& exe, const wchar_t* name) {
  size_t cut = exe.find_last_of(L"\\/");
  return (cut == std::wstring::npos ? std::wstring() : exe.substr(0, cut + 1)) + name;
}

std::wstring CurrentDir() {
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  std::vector<wchar_t> buf(n + 1);
  n = GetCurrentDirectoryW(static_cast<DWORD>(buf.size()), buf.data());
  return std::wstring(buf.data(), n);
}

// Decimal (optionally negative, taken modulo 2^32) or 0x hexadecimal.
bool ParseNumber(const std::wstring& text, DWORD& out) {
  std::wstring t = text;
  bool negative = !t.empty() && t[0] == L'-';
  if (negative) t.erase(0, 1);
  int base = 10;
  if (t.size() > 2 && t[0] == L'0' && (t[1] == L'x' || t[1] == L'X')) {
    base = 16;
    t.erase(0, 2);
  }
  if (t.empty()) return false;
  unsigned long long v = 0;
  for (wchar_t c : t) {
    int d;
    if (c >= L'0' && c <= L'9')
      d = c - L'0';
    else if (base == 16 && c >= L'a' && c <= L'f')
      d = c - L'a' + 10;
    else if (base == 16 && c >= L'A' && c <= L'F')
      d = c - L'A' + 10;
    else
      return false;
    v = v * base + d;
    if (v > 0xFFFFFFFFull) return false;
  }
  out = static_cast<DWORD>(negative ? 0u - static_cast<DWORD>(v) : static_cast<DWORD>(v));
  return true;
}

std::wstring Upper(std::wstring s) {
  for (auto& c : s)
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  return s;
}

// Keys are accepted with or without the QB_DOUBLE_ prefix, in any case.
void Apply(Settings& s, std::wstring key, const std::wstring& value) {
  key = Upper(key);
  if (key.rfind(L"QB_DOUBLE_", 0) == 0) key.erase(0, 10);
  DWORD n = 0;
  if (key == L"LOG")
    s.log = value;
  else if (key == L"EXIT" && ParseNumber(value, n))
    s.exitCode = n;
  else if (key == L"SLEEP_MS" && ParseNumber(value, n))
    s.sleepMs = n;
  else if (key == L"WAIT_FILE")
    s.waitFile = value;
  else if (key == L"WAIT_TIMEOUT_MS" && ParseNumber(value, n))
    s.waitTimeoutMs = n;
  else if (key == L"CRASH")
    s.crash = !value.empty() && value != L"0";
  else if (key == L"SPAM" && ParseNumber(value, n))
    s.spamKb = n;
  else if (key == L"TOUCH_OUTPUT")
    s.touchOutput = !value.empty() && value != L"0";
  else if (key == L"TOUCH_OUTPUT_LATE")
    s.touchOutputLate = !value.empty() && value != L"0";
  else if (key == L"NO_OUTPUT")
    s.noOutput = !value.empty() && value != L"0";
  else if (key == L"END_FILE")
    s.endFile = value;
  else if (key == L"HOLD_PIPE_MS" && ParseNumber(value, n))
    s.holdPipeMs = n;
  else if (key == L"SAY")
    s.say = value;
  else if (key == L"SAY_EVERY_MS" && ParseNumber(value, n))
    s.sayEveryMs = n;
  else if (key == L"PROBE_LOG")
    s.probeLog = value;
  else if (key == L"DURATION")
    s.duration = value;
  else if (key == L"VIDEO")
    s.video = value;
  else if (key == L"PROBE_EXIT" && ParseNumber(value, n))
    s.probeExit = n;
  else if (key == L"PROBE_SLEEP_MS" && ParseNumber(value, n))
    s.probeSleepMs = n;
  else if (key == L"PROBE_END_FILE")
    s.probeEndFile = value;
  else if (key == L"PROBE_HEAD_KB" && ParseNumber(value, n))
    s.probeHeadKb = n;
  else if (key == L"PROBE_TAIL_KB" && ParseNumber(value, n))
    s.probeTailKb = n;
}

void FromEnvironment(Settings& s) {
  static const wchar_t* const names[] = {L"QB_DOUBLE_LOG",
                                         L"QB_DOUBLE_EXIT",
                                         L"QB_DOUBLE_SLEEP_MS",
                                         L"QB_DOUBLE_WAIT_FILE",
                                         L"QB_DOUBLE_WAIT_TIMEOUT_MS",
                                         L"QB_DOUBLE_CRASH",
                                         L"QB_DOUBLE_SPAM",
                                         L"QB_DOUBLE_TOUCH_OUTPUT",
                                         L"QB_DOUBLE_TOUCH_OUTPUT_LATE",
                                         L"QB_DOUBLE_END_FILE",
                                         L"QB_DOUBLE_SAY",
                                         L"QB_DOUBLE_SAY_EVERY_MS",
                                         L"QB_DOUBLE_PROBE_LOG",
                                         L"QB_DOUBLE_DURATION",
                                         L"QB_DOUBLE_VIDEO",
                                         L"QB_DOUBLE_PROBE_EXIT",
                                         L"QB_DOUBLE_PROBE_SLEEP_MS",
                                         L"QB_DOUBLE_PROBE_END_FILE",
                                         L"QB_DOUBLE_PROBE_HEAD_KB",
                                         L"QB_DOUBLE_PROBE_TAIL_KB"};
  for (const wchar_t* name : names) {
    DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0) continue;
    std::vector<wchar_t> buf(n);
    n = GetEnvironmentVariableW(name, buf.data(), n);
    Apply(s, name, std::wstring(buf.data(), n));
  }
}

std::wstring Trim(const std::wstring& s) {
  size_t b = s.find_first_not_of(L" \t\r");
  if (b == std::wstring::npos) return std::wstring();
  size_t e = s.find_last_not_of(L" \t\r");
  return s.substr(b, e - b + 1);
}

// The control file is read on every start, so a test can change the next
// job's behaviour while the program under test keeps running.
void FromControlFile(Settings& s, const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  std::string bytes;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  CloseHandle(h);
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  std::wstring text;
  if (!bytes.empty()) {
    int n =
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    text.resize(n);
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
  }
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find(L'\n', pos);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == L'#' || line[0] == L';') continue;
    size_t eq = line.find(L'=');
    if (eq == std::wstring::npos) continue;
    Apply(s, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
  }
}

// Pure ASCII out: every code unit outside printable ASCII becomes \uXXXX,
// so a surrogate pair stays two escapes.
void JsonString(std::string& out, const std::wstring& s) {
  out += '"';
  for (wchar_t c : s) {
    if (c == L'"')
      out += "\\\"";
    else if (c == L'\\')
      out += "\\\\";
    else if (c == L'\n')
      out += "\\n";
    else if (c == L'\r')
      out += "\\r";
    else if (c == L'\t')
      out += "\\t";
    else if (c >= 0x20 && c < 0x7F)
      out += static_cast<char>(c);
    else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c) & 0xFFFFu);
      out += buf;
    }
  }
  out += '"';
}

void JsonNumber(std::string& out, unsigned long long v) { out += std::to_string(v); }

void AppendLog(const std::wstring& path, const std::string& line) {
  HANDLE h = CreateFileW(path.c_str(), FILE_APPEND_DATA,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "ffmpeg-double: cannot open log (error %lu)\n", GetLastError());
    return;
  }
  // One write per record keeps concurrent runs from interleaving.
  DWORD written = 0;
  WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(h);
}

unsigned long long UnixMs() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  ULARGE_INTEGER t;
  t.LowPart = ft.dwLowDateTime;
  t.HighPart = ft.dwHighDateTime;
  return (t.QuadPart - 116444736000000000ull) / 10000ull;
}

void Spam(DWORD kb) {
  std::string block(1024, 'x');
  block[1023] = '\n';
  const DWORD handles[] = {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (DWORD which : handles) {
    HANDLE h = GetStdHandle(which);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) continue;
    for (DWORD i = 0; i < kb; ++i) {
      DWORD w = 0;
      if (!WriteFile(h, block.data(), static_cast<DWORD>(block.size()), &w, nullptr)) break;
    }
  }
}

// Shared for reading and writing, as the C runtime's open() shares the files
// that FFmpeg writes.
void TouchFile(const std::wstring& path, const std::string& text) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD w = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &w, nullptr);
  CloseHandle(h);
}

// The file FFmpeg writes for its last argument: a leading "file:" names the
// file protocol, not part of the name.
std::wstring OutputFile(const std::wstring& arg) {
  return arg.compare(0, 5, L"file:") == 0 ? arg.substr(5) : arg;
}

void WriteError(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string bytes(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n,
                      nullptr, nullptr);
  HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
  DWORD w = 0;
  if (h && h != INVALID_HANDLE_VALUE) WriteFile(h, bytes.data(), n, &w, nullptr);
}

// The text of `say` on standard error, in UTF-8 as FFmpeg writes. A
// backslash before n or r stands for a line break, so that one control-file
// line can hold many, and before 0 for a NUL byte. With `everyMs`, one line
// at a time, that far apart, as FFmpeg writes its progress.
void Say(const std::wstring& text, DWORD everyMs) {
  std::wstring lines;
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t next = i + 1 < text.size() ? text[i + 1] : L'\0';
    if (text[i] == L'\\' && (next == L'n' || next == L'r' || next == L'0')) {
      ++i;
      lines += next == L'n' ? L'\n' : next == L'r' ? L'\r' : L'\0';
    } else {
      lines += text[i];
    }
  }
  if (!everyMs) {
    WriteError(lines);
    return;
  }
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find_first_of(L"\r\n", start);
    end = end == std::wstring::npos ? lines.size() : end + 1;
    if (start > 0) Sleep(everyMs);
    WriteError(lines.substr(start, end - start));
    start = end;
  }
}

// Lines of exactly 64 bytes, `kb` KB of them, each naming its number.
std::wstring Filler(const wchar_t* form, DWORD kb) {
  std::wstring lines;
  for (DWORD i = 0; i < kb * 16; ++i) {
    wchar_t line[80];
    std::swprintf(line, 80, form, static_cast<unsigned>(i));
    lines += line;
  }
  return lines;
}

// What FFmpeg writes about an input when no output is named.
void DescribeInput(const Settings& s, const std::wstring& input) {
  std::wstring text;
  if (!s.duration.empty())
    text =
        L"Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '" + input +
        L"':\n  Metadata:\n    major_brand     : isom\n" +
        Filler(L"    comment%05u     : ........................................\n", s.probeHeadKb) +
        L"  Duration: " + s.duration +
        L", start: 0.000000, bitrate: 1000 kb/s\n  Stream #0:0[0x1](und): Video: " + s.video +
        L"\n" +
        Filler(L"  Stream #0:%05u(und): Subtitle: mov_text (tx3g), 0 kb/s......\n", s.probeTailKb);
  WriteError(text + L"At least one output file must be specified\n");
}

DWORD StdType(DWORD which) {
  HANDLE h = GetStdHandle(which);
  return (h && h != INVALID_HANDLE_VALUE) ? GetFileType(h) : FILE_TYPE_UNKNOWN;
}

// A child of this run, given its standard output and error, that keeps
// them open for ms after this run has ended, as a converter's helper
// process may.
void LeavePipeHeld(const std::wstring& exe, DWORD ms) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  SetHandleInformation(out, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  SetHandleInformation(err, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = out;
  si.hStdError = err;
  std::wstring line = L"ffmpeg.exe " + std::wstring(kHoldPipe) + L" " + std::to_wstring(ms);
  PROCESS_INFORMATION pi{};
  if (CreateProcessW(exe.c_str(), &line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                     nullptr, &si, &pi)) {
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // The child of hold_pipe_ms: it only waits, logging nothing.
  if (argc == 3 && std::wcscmp(argv[1], kHoldPipe) == 0) {
    Sleep(static_cast<DWORD>(_wtoi(argv[2])));
    return 0;
  }
  // What this run was started with, before it sets a mode of its own.
  const UINT startErrorMode = GetErrorMode();
  const DWORD priorityClass = GetPriorityClass(GetCurrentProcess());
  // An unhandled fault must end the process with its code, not start
  // Wine's debugger (which ignores SEM_NOGPFAULTERRORBOX).
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(
      [](EXCEPTION_POINTERS*) -> LONG { return EXCEPTION_EXECUTE_HANDLER; });

  const std::wstring exe = ModulePath();
  const std::wstring control = Beside(exe, L"ffmpeg-double.ini");
  Settings s;
  s.log = Beside(exe, L"ffmpeg-double.log");
  FromEnvironment(s);
  FromControlFile(s, control);

  const bool probe = argc >= 3 && std::wcscmp(argv[argc - 2], L"-i") == 0;
  if (probe) s.log = s.probeLog.empty() ? Beside(exe, L"ffmpeg-double-probe.log") : s.probeLog;

  STARTUPINFOW si{};
  si.cb = sizeof si;
  GetStartupInfoW(&si);

  std::string rec = "{\"command_line\":";
  JsonString(rec, GetCommandLineW());
  rec += ",\"argv\":[";
  for (int i = 0; i < argc; ++i) {
    if (i) rec += ',';
    JsonString(rec, argv[i]);
  }
  rec += "],\"use_show_window\":";
  rec += (si.dwFlags & STARTF_USESHOWWINDOW) ? "true" : "false";
  rec += ",\"show_window\":";
  JsonNumber(rec, si.wShowWindow);
  rec += ",\"startup_flags\":";
  JsonNumber(rec, si.dwFlags);
  rec += ",\"cwd\":";
  JsonString(rec, CurrentDir());
  rec += ",\"exe\":";
  JsonString(rec, exe);
  rec += ",\"pid\":";
  JsonNumber(rec, GetCurrentProcessId());
  rec += ",\"time_ms\":";
  JsonNumber(rec, UnixMs());
  rec += ",\"exit\":";
  JsonNumber(rec, s.exitCode);
  rec += ",\"sleep_ms\":";
  JsonNumber(rec, s.sleepMs);
  rec += ",\"wait_file\":";
  JsonString(rec, s.waitFile);
  rec += ",\"crash\":";
  rec += s.crash ? "true" : "false";
  rec += ",\"spam_kb\":";
  JsonNumber(rec, s.spamKb);
  // What the standard handles are (2 a character device, 3 a pipe, 0 none)
  // and whether a console was made for this run.
  rec += ",\"stdin_type\":";
  JsonNumber(rec, StdType(STD_INPUT_HANDLE));
  rec += ",\"stdout_type\":";
  JsonNumber(rec, StdType(STD_OUTPUT_HANDLE));
  rec += ",\"stderr_type\":";
  JsonNumber(rec, StdType(STD_ERROR_HANDLE));
  rec += ",\"console\":";
  rec += GetConsoleWindow() ? "true" : "false";
  rec += ",\"priority_class\":";
  JsonNumber(rec, priorityClass);
  rec += ",\"error_mode\":";
  JsonNumber(rec, startErrorMode);
  rec += "}\n";
  AppendLog(s.log, rec);

  if (probe) {
    DescribeInput(s, argv[argc - 1]);
    if (s.probeSleepMs) Sleep(s.probeSleepMs);
    if (!s.probeEndFile.empty())
      TouchFile(s.probeEndFile, std::to_string(GetCurrentProcessId()) + "\n");
    return static_cast<int>(s.probeExit);
  }
  if (s.spamKb) Spam(s.spamKb);
  if (!s.say.empty()) Say(s.say, s.sayEveryMs);
  if (s.touchOutput && argc > 1) TouchFile(OutputFile(argv[argc - 1]), "ffmpeg-double output\n");
  // Exit code 0 says the file was written, as FFmpeg's does: a run told
  // nothing of its output opens it here, as FFmpeg does, and writes it
  // through that handle at its end, whatever is at the path by then. Only
  // where it names an output as the program does ("file:...").
  const bool namesOutput = argc > 1 && std::wcsncmp(argv[argc - 1], L"file:", 5) == 0;
  HANDLE held = INVALID_HANDLE_VALUE;
  if (namesOutput && s.exitCode == 0 && !s.crash && !s.touchOutput && !s.touchOutputLate &&
      !s.noOutput)
    held = CreateFileW(OutputFile(argv[argc - 1]).c_str(), GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!s.waitFile.empty()) {
    const ULONGLONG start = GetTickCount64();
    while (GetFileAttributesW(s.waitFile.c_str()) == INVALID_FILE_ATTRIBUTES) {
      if (s.waitTimeoutMs != INFINITE && GetTickCount64() - start >= s.waitTimeoutMs) break;
      Sleep(20);
    }
  }
  if (s.sleepMs) Sleep(s.sleepMs);
  if (s.touchOutputLate && argc > 1)
    TouchFile(OutputFile(argv[argc - 1]), "ffmpeg-double output\n");
  if (held != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(held, kHeldText, sizeof kHeldText - 1, &written, nullptr);
    CloseHandle(held);
  }
  if (s.holdPipeMs) LeavePipeHeld(exe, s.holdPipeMs);
  // Lets a test see that this run got to its end by itself, also after the
  // program that started it is gone.
  if (!s.endFile.empty()) TouchFile(s.endFile, std::to_string(GetCurrentProcessId()) + "\n");
  if (s.crash) {
    // Hidden from the optimiser, which would turn a known null store into a trap.
    volatile UINT_PTR nowhere = 0;
    *reinterpret_cast<volatile int*>(nowhere) = 1;
  }
  return static_cast<int>(s.exitCode);
}
