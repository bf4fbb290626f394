// Measuring program: runs under the same Wine as the programs it measures,
// starts them itself (so it holds their process handles) and prints one JSON
// record per line on stdout. Commands:
//   startup RUNS EXE_A CLASS_A EXE_B CLASS_B   interleaved start-up runs
//   idle SECONDS EXE CLASS                     CPU time while idle
//   overhead ORDER EXE CLASS CONVERTER CLIP OUT  conversion from the window
//                                              against the same line run directly
//   ping SAMPLES EXE CLASS CONVERTER CLIP OUT MODE  WM_NULL round trips, idle
//                                              and during conversions
//   duration RUNS CONVERTER CLIP               the worker's probe of the input's
//                                              duration, timed
//   progress RUNS EXE CLASS CLIP OUT           conversions from the window: when
//                                              the label first shows a percentage
//                                              and the time left
#include <windows.h>

#include <psapi.h>
#include <winternl.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "ffmpeg_line.h"
#include "job.h"
#include "utf8.h"
#include "window_ids.h"  // the program's control identifiers

namespace {

// It is applied twice to each launch, first to WaitForInputIdle and then, counted anew, to the
// search for the window, so a launch can take about two minutes before it fails.
constexpr DWORD kReadyTimeoutMs = 60000;
constexpr DWORD kConversionTimeoutMs = 600000;

// Gives a JSON string and works on the UTF-8 bytes. The loop variable must be unsigned: as a
// signed char, a byte of 0x80 or more would be negative and fall into the control character
// branch. The path C:\a comes out with its backslash doubled.
std::string Quote(const std::wstring& w) {
  std::string out = "\"";
  for (unsigned char c : Utf8(w)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The comma goes in front of every value but the first, so an empty vector gives [] and the result
// is valid JSON for any length.
std::string Numbers(const std::vector<double>& values) {
  std::string out = "[";
  char buf[32];
  for (size_t i = 0; i < values.size(); ++i) {
    snprintf(buf, sizeof buf, i ? ",%.4f" : "%.4f", values[i]);
    out += buf;
  }
  return out + "]";
}

// Only differences between two readings mean anything. The product is formed in double, so it
// cannot overflow a 64-bit integer. At 10,000,000 ticks a second, 25,000 ticks are 2.5 ms.
double NowMs() {
  // Asked for once, at the first call, since the frequency stays fixed while the system runs.
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// Programs started here, ended on failure so that none outlives the probe.
std::vector<HANDLE> children;

// The error goes to stdout as a JSON record, so whoever reads the records sees why they stop.
// ExitProcess is not the C runtime's exit, so buffered output is flushed by hand first.
[[noreturn]] void Fail(const std::wstring& what) {
  for (HANDLE child : children) TerminateProcess(child, 1);
  printf("{\"error\":%s}\n", Quote(what).c_str());
  fflush(stdout);
  ExitProcess(2);
}

// Enough of the layout of SYSTEM_PROCESS_INFORMATION for the CPU times.
struct ProcessEntry {
  // Distance in bytes from this entry to the next, 0 in the last one. The order and types of the
  // fields must follow the system's layout, because ListedCpuMs lays this struct over raw bytes.
  ULONG nextEntryOffset;
  ULONG numberOfThreads;
  LARGE_INTEGER reserved[3];
  LARGE_INTEGER createTime;
  // Both times count units of 100 ns.
  LARGE_INTEGER userTime;
  LARGE_INTEGER kernelTime;
  UNICODE_STRING imageName;
  LONG basePriority;
  HANDLE uniqueProcessId;
};

using QuerySystemInformation = NTSTATUS(NTAPI*)(ULONG, PVOID, ULONG, PULONG);

// Wine answers GetProcessTimes for another process with zeros; its process
// list carries the times that the host counted for each thread.
double ListedCpuMs(DWORD pid) {
  // ntdll.dll is loaded in every process, so its handle is enough and no library has to be loaded
  // or freed.
  static const auto query = reinterpret_cast<QuerySystemInformation>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  // Here and below, -1 stands for "no figure", which a real reading of 0 must not be confused
  // with.
  if (!query) return -1;
  std::vector<unsigned char> buffer(1 << 20);
  ULONG needed = 0;
  for (;;) {
    const NTSTATUS status = query(5 /* SystemProcessInformation */, buffer.data(),
                                  static_cast<ULONG>(buffer.size()), &needed);
    if (status == 0) break;
    // Any status but 0 is answered with a buffer of twice the size: 1, 2, 4 and so on to 64 MiB.
    // After the seventh refusal the function gives up, so the loop ends even if the cause was not
    // the size.
    if (buffer.size() >= (64u << 20)) return -1;
    buffer.resize(buffer.size() * 2);
  }
  size_t offset = 0;
  for (;;) {
    const auto* entry = reinterpret_cast<const ProcessEntry*>(buffer.data() + offset);
    // The id is stored in a field as wide as a handle, hence the cast by way of ULONG_PTR.
    // Dividing by 1e4 turns units of 100 ns into milliseconds: 250,000 units are 25 ms.
    if (static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(entry->uniqueProcessId)) == pid)
      return static_cast<double>(entry->userTime.QuadPart + entry->kernelTime.QuadPart) / 1e4;
    // The end of the list was reached without the process, for instance because it has ended.
    if (!entry->nextEntryOffset) return -1;
    offset += entry->nextEntryOffset;
  }
}

// Joins the two halves into one count of 100 ns units. A high part of 1 with a low part of 0 is
// 4,294,967,296 units, or about 429,497 ms.
double FiletimeMs(const FILETIME& t) {
  return static_cast<double>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
         1e4;
}

struct Cpu {
  double processTimesMs;  // GetProcessTimes, user + kernel
  double listedMs;        // the process list's figure
};

// Both figures are totals since the process started, so a caller that wants the cost of a period
// subtracts two readings. The handle serves GetProcessTimes, the id the process list.
Cpu CpuOf(HANDLE process, DWORD pid) {
  FILETIME created, ended, kernel, user;
  Cpu cpu{-1, ListedCpuMs(pid)};
  if (GetProcessTimes(process, &created, &ended, &kernel, &user))
    cpu.processTimesMs = FiletimeMs(kernel) + FiletimeMs(user);
  return cpu;
}

// A plain value that holds handles without closing them: copies share the same handles. Close
// releases them for a program with a window, ConvertDirectly for the converter.
struct Child {
  PROCESS_INFORMATION pi{};
  HWND hwnd = nullptr;
  double startMs = 0;
};

// C:\x\a.exe gives C:\x. A name without a slash gives an empty string, which Start turns into a
// null directory, so that the child takes over the probe's own.
std::wstring DirOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

bool Start(const std::wstring& exe, const std::wstring& commandLine, Child& child) {
  // CreateProcessW may write into the command line it is given, so it needs a writable copy with
  // its own terminator.
  std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
  line.push_back(L'\0');
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  const std::wstring dir = DirOf(exe);
  // Taken just before the process is created, so that every time counted from it includes the
  // creation itself.
  child.startMs = NowMs();
  return CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        dir.empty() ? nullptr : dir.c_str(), &si, &child.pi) != 0;
}

// Input and result of one search. It lives on the stack of FindTopWindow, which is enough because
// EnumWindows makes its calls before it returns.
struct FindArgs {
  DWORD pid;
  const wchar_t* cls;
  HWND found;
};

// Returning TRUE goes on to the next window, FALSE ends the enumeration at the first match.
BOOL CALLBACK MatchWindow(HWND hwnd, LPARAM param) {
  auto* args = reinterpret_cast<FindArgs*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != args->pid || !IsWindowVisible(hwnd)) return TRUE;
  // Room for 63 characters: a longer class name arrives cut and cannot match. The comparison minds
  // the case of the letters.
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  if (wcscmp(cls, args->cls) != 0) return TRUE;
  args->found = hwnd;
  return FALSE;
}

HWND FindTopWindow(DWORD pid, const wchar_t* cls) {
  FindArgs args{pid, cls, nullptr};
  // The return value is no guide here, since EnumWindows also reports FALSE when the callback
  // stops it early. The found field, null until a match, tells the outcome.
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&args));
  return args.found;
}

// One server call per top-level dialog, so that polling for the result box
// takes nothing worth counting from the conversion it waits for.
HWND FindDialog(DWORD pid) {
  // The system does the filtering by class, and each window found is the starting point for the
  // next search. #32770 is the class of all standard dialogs, message boxes included, so the owner
  // still has to be compared.
  for (HWND w = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); w;
       w = FindWindowExW(nullptr, w, L"#32770", nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == pid && IsWindowVisible(w)) return w;
  }
  return nullptr;
}

// WM_NULL asks nothing of the window, so the time taken is that of its thread coming round to its
// messages. False means no answer. The measuring loops ignore the result, so a ping that times out
// enters the samples as about 5000 ms.
bool Ping(HWND hwnd, DWORD timeoutMs = 5000) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &result) != 0;
}

// Ready: the loop has gone idle once (the window was painted by UpdateWindow
// before it), the window is visible and its thread answers.
struct Ready {
  double idleMs;   // WaitForInputIdle returned
  double readyMs;  // visible window found and answering
};

// Needs startMs and the process handle from Start, and leaves the window found in child.hwnd, on
// which every later step relies.
Ready WaitReady(Child& child, const wchar_t* cls) {
  Ready r{};
  if (WaitForInputIdle(child.pi.hProcess, kReadyTimeoutMs) != 0) Fail(L"WaitForInputIdle failed");
  r.idleMs = NowMs() - child.startMs;
  const double deadline = NowMs() + kReadyTimeoutMs;
  for (;;) {
    child.hwnd = FindTopWindow(child.pi.dwProcessId, cls);
    if (child.hwnd && Ping(child.hwnd)) break;
    if (NowMs() > deadline) Fail(L"no answering window");
    // Keeps the search from using up a processor during the very start-up it measures, at the
    // price of a small delay in readyMs.
    Sleep(1);
  }
  r.readyMs = NowMs() - child.startMs;
  return r;
}

Child Launch(const std::wstring& exe, const wchar_t* cls, Ready* ready = nullptr) {
  Child child;
  // The path is put in quotes so that one with blanks still reaches the program as a single first
  // argument.
  if (!Start(exe, L"\"" + exe + L"\"", child)) Fail(L"cannot start " + exe);
  // Registered before the wait, because WaitReady may call Fail, which has to find the new process
  // in the list to end it.
  children.push_back(child.pi.hProcess);
  const Ready r = WaitReady(child, cls);
  if (ready) *ready = r;
  return child;
}

// Asks the window to close as a user would, and ends the process by force if it is still running
// after 20 seconds.
DWORD Close(Child& child) {
  PostMessageW(child.hwnd, WM_CLOSE, 0, 0);
  // 259 is STILL_ACTIVE. It stays in the record when the program did not end by itself in time.
  DWORD code = 259;
  if (WaitForSingleObject(child.pi.hProcess, 20000) == WAIT_OBJECT_0)
    GetExitCodeProcess(child.pi.hProcess, &code);
  else
    TerminateProcess(child.pi.hProcess, 1);
  // The handle must leave the list before it is closed, or a later Fail would use a closed handle,
  // whose value may by then belong to something else.
  children.erase(std::remove(children.begin(), children.end(), child.pi.hProcess), children.end());
  CloseHandle(child.pi.hProcess);
  CloseHandle(child.pi.hThread);
  return code;
}

struct Memory {
  SIZE_T peak;
  SIZE_T current;
};

// Both figures are in bytes, and both are 0 when the query fails.
Memory MemoryOf(HANDLE process) {
  PROCESS_MEMORY_COUNTERS pmc = {};
  pmc.cb = sizeof pmc;
  if (!GetProcessMemoryInfo(process, &pmc, sizeof pmc)) return {0, 0};
  return {pmc.PeakWorkingSetSize, pmc.WorkingSetSize};
}

int Startup(int runs, const std::wstring exes[2], const std::wstring classes[2]) {
  for (int run = 0; run < runs; ++run) {
    // ABBA order, so neither program always goes first after a pause.
    for (int k = 0; k < 2; ++k) {
      // Run 0 takes targets 0 and 1, run 1 takes 1 and 0, run 2 again 0 and 1.
      const int which = (run % 2 == 0) ? k : 1 - k;
      Ready ready{};
      Child child = Launch(exes[which], classes[which].c_str(), &ready);
      Sleep(300);  // let late start-up work finish before reading memory
      // Memory and CPU time are read before Close, so that the work of shutting down is not
      // counted as start-up.
      const Memory memory = MemoryOf(child.pi.hProcess);
      const Cpu cpu = CpuOf(child.pi.hProcess, child.pi.dwProcessId);
      const DWORD code = Close(child);
      printf(
          "{\"kind\":\"startup\",\"target\":%d,\"run\":%d,\"ready_ms\":%.3f,\"idle_ms\":%.3f,"
          "\"peak_ws\":%llu,\"ws\":%llu,\"cpu_ms\":%.3f,\"listed_cpu_ms\":%.3f,\"exit\":%lu}\n",
          which, run, ready.readyMs, ready.idleMs, static_cast<unsigned long long>(memory.peak),
          static_cast<unsigned long long>(memory.current), cpu.processTimesMs, cpu.listedMs, code);
      fflush(stdout);
      Sleep(100);
    }
  }
  return 0;
}

int Idle(double seconds, const std::wstring& exe, const std::wstring& cls) {
  Child child = Launch(exe, cls.c_str());
  // Leaves the last start-up work outside the measured period.
  Sleep(1000);
  const Cpu before = CpuOf(child.pi.hProcess, child.pi.dwProcessId);
  const double t0 = NowMs();
  Sleep(static_cast<DWORD>(seconds * 1000));
  const Cpu after = CpuOf(child.pi.hProcess, child.pi.dwProcessId);
  // Taken after the second CPU reading, so it also contains the time that reading took and is
  // slightly longer than the sleep.
  const double wall = NowMs() - t0;
  const DWORD code = Close(child);
  printf(
      "{\"kind\":\"idle\",\"exe\":%s,\"wall_ms\":%.3f,\"cpu_ms\":%.3f,\"listed_cpu_ms\":%.3f,"
      "\"cpu_at_start_ms\":%.3f,\"listed_cpu_at_start_ms\":%.3f,\"exit\":%lu}\n",
      Quote(exe).c_str(), wall, after.processTimesMs - before.processTimesMs,
      after.listedMs - before.listedMs, before.processTimesMs, before.listedMs, code);
  fflush(stdout);
  return 0;
}

// A window that does not answer within 5 seconds gives an empty text instead of blocking the
// probe. At most 511 characters come back, and a longer text is cut.
std::wstring TextOf(HWND hwnd) {
  wchar_t text[512] = {};
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000,
                           &copied))
    return L"";
  return text;
}

// The message text of a message box: its Static child that has text.
std::wstring BoxMessage(HWND box) {
  // The icon of a message box is a Static as well, without text, so the first one found need not
  // be the message.
  for (HWND c = FindWindowExW(box, nullptr, L"Static", nullptr); c;
       c = FindWindowExW(box, c, L"Static", nullptr)) {
    const std::wstring text = TextOf(c);
    if (!text.empty()) return text;
  }
  return L"";
}

// Takes the first Edit child in Z order, so the input field must stay ahead of the other Edit
// controls.
HWND FirstEdit(HWND window) { return FindWindowExW(window, nullptr, L"Edit", nullptr); }

// Puts the clip into the input field and moves the shift to +1, as a user
// would; the output field then holds the derived name.
void PrepareWindow(const Child& app, const std::wstring& clip, const std::wstring& out) {
  DWORD_PTR r = 0;
  if (!SendMessageTimeoutW(FirstEdit(app.hwnd), WM_SETTEXT, 0,
                           reinterpret_cast<LPARAM>(clip.c_str()), SMTO_NORMAL, 5000, &r))
    Fail(L"WM_SETTEXT failed");
  PostMessageW(GetDlgItem(app.hwnd, kIdSemitoneUp), BM_CLICK, 0, 0);
  // A posted click is taken after any sent message: wait for its effect.
  const double deadline = NowMs() + 10000;
  std::wstring shown;
  // The caller's output name must be the one the program derives from the clip at shift +1, letter
  // case aside. Any other name ends the probe after 10 seconds.
  while (_wcsicmp((shown = TextOf(GetDlgItem(app.hwnd, kIdOutput))).c_str(), out.c_str()) != 0) {
    if (NowMs() > deadline) Fail(L"unexpected output name " + shown);
    Sleep(5);
  }
}

// The CPU figures are differences over the run and belong to the window's process alone, not to
// processes it starts.
struct WindowRun {
  double wallMs;
  Cpu cpu;
  std::wstring message;
};

// Click "Converti", then wait for the result box, calling between checks.
template <typename Between>
WindowRun ConvertFromWindow(const Child& app, const std::wstring& out, unsigned checkEvery,
                            Between between) {
  // Every run begins without the output of the one before, so that all of them do the same work.
  DeleteFileW(out.c_str());
  const Cpu before = CpuOf(app.pi.hProcess, app.pi.dwProcessId);
  const double t0 = NowMs();
  // Posted and not sent, so the polling starts at once however long the click's handler takes.
  PostMessageW(GetDlgItem(app.hwnd, kIdConvert), BM_CLICK, 0, 0);
  HWND box = nullptr;
  for (unsigned i = 0;; ++i) {
    // The divisor must be at least 1. With 8, the box is looked for at turns 0, 8, 16 and so on,
    // with eight calls of between() from one look to the next.
    if (i % checkEvery == 0) {
      box = FindDialog(app.pi.dwProcessId);
      if (box) break;
      if (NowMs() - t0 > kConversionTimeoutMs) Fail(L"no result message");
    }
    between();
  }
  // The clock is read first, so that neither the CPU reading nor the handling of the box adds to
  // the conversion's time.
  WindowRun run{NowMs() - t0, {}, {}};
  const Cpu after = CpuOf(app.pi.hProcess, app.pi.dwProcessId);
  run.cpu = {after.processTimesMs - before.processTimesMs, after.listedMs - before.listedMs};
  run.message = BoxMessage(box);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  while (IsWindow(box)) Sleep(5);
  // Returns once the window's thread answers messages again, so the next click does not meet a
  // program still leaving the box.
  Ping(app.hwnd);
  return run;
}

// The converter run by this program with the command line the window builds.
double ConvertDirectly(const std::wstring& converter, const std::wstring& clip,
                       const std::wstring& out, DWORD* exitCode, HWND pingTarget = nullptr,
                       std::vector<double>* samples = nullptr) {
  DeleteFileW(out.c_str());
  Child ffmpeg;
  // Shift 1 matches the single click made by PrepareWindow, so both ways do the same conversion.
  const std::wstring line = BuildFFmpegCommandLine(ConversionRequest{clip, out, 1});
  if (!Start(converter, line, ffmpeg)) Fail(L"cannot start the converter");
  if (pingTarget) {
    // A wait of 0 ms only asks whether the converter has ended, so pings go on for exactly as long
    // as it runs. A caller that passes pingTarget must pass samples too.
    while (WaitForSingleObject(ffmpeg.pi.hProcess, 0) == WAIT_TIMEOUT) {
      const double t = NowMs();
      Ping(pingTarget);
      samples->push_back(NowMs() - t);
      Sleep(1);
    }
  } else {
    WaitForSingleObject(ffmpeg.pi.hProcess, kConversionTimeoutMs);
  }
  const double wall = NowMs() - ffmpeg.startMs;
  *exitCode = 259;
  GetExitCodeProcess(ffmpeg.pi.hProcess, exitCode);
  CloseHandle(ffmpeg.pi.hProcess);
  CloseHandle(ffmpeg.pi.hThread);
  return wall;
}

int Overhead(const std::wstring& order, const std::wstring& exe, const std::wstring& cls,
             const std::wstring& converter, const std::wstring& clip, const std::wstring& out) {
  Child app = Launch(exe, cls.c_str());
  PrepareWindow(app, clip, out);
  Sleep(500);
  // One letter is one conversion: w goes through the window, any other letter runs the converter
  // directly. "wddw" gives window, direct, direct, window, all with the same running program.
  for (wchar_t mode : order) {
    if (mode == L'w') {
      // The box is looked for after every 10 ms pause, so the wall time can be too long by about
      // that much.
      const WindowRun run = ConvertFromWindow(app, out, 1, [] { Sleep(10); });
      printf(
          "{\"kind\":\"overhead\",\"mode\":\"window\",\"wall_ms\":%.3f,\"cpu_ms\":%.3f,"
          "\"listed_cpu_ms\":%.3f,\"message\":%s}\n",
          run.wallMs, run.cpu.processTimesMs, run.cpu.listedMs, Quote(run.message).c_str());
    } else {
      DWORD code = 0;
      const double wall = ConvertDirectly(converter, clip, out, &code);
      printf(
          "{\"kind\":\"overhead\",\"mode\":\"direct\",\"wall_ms\":%.3f,\"exit\":%lu,"
          "\"command_line\":%s}\n",
          wall, code, Quote(BuildFFmpegCommandLine(ConversionRequest{clip, out, 1})).c_str());
    }
    fflush(stdout);
    Sleep(300);
  }
  DeleteFileW(out.c_str());
  printf("{\"kind\":\"closed\",\"exit\":%lu}\n", Close(app));
  return 0;
}

int PingRuns(size_t samples, const std::wstring& exe, const std::wstring& cls,
             const std::wstring& converter, const std::wstring& clip, const std::wstring& out,
             const std::wstring& mode) {
  Child app = Launch(exe, cls.c_str());
  // In any other mode the window stays idle and the converter runs beside it, so its fields need
  // no filling.
  if (mode == L"window") PrepareWindow(app, clip, out);
  Sleep(500);
  std::vector<double> idle;
  while (idle.size() < samples) {
    const double t = NowMs();
    Ping(app.hwnd);
    idle.push_back(NowMs() - t);
    Sleep(1);
  }
  std::vector<double> busy;
  int conversions = 0;
  std::wstring message;
  // Conversions are run whole, so there can be more busy samples than asked for. With 500 wanted
  // and 300 from each conversion, two are run and 600 are reported.
  while (busy.size() < samples) {
    ++conversions;
    if (mode == L"window") {
      const WindowRun run = ConvertFromWindow(app, out, 8, [&] {
        const double t = NowMs();
        Ping(app.hwnd);
        busy.push_back(NowMs() - t);
        Sleep(1);
      });
      // Each conversion overwrites the message, so the record carries the last one.
      message = run.message;
    } else {
      DWORD code = 0;
      ConvertDirectly(converter, clip, out, &code, app.hwnd, &busy);
      message = code == 0 ? L"exit 0" : L"converter failed";
    }
  }
  DeleteFileW(out.c_str());
  const DWORD code = Close(app);
  printf(
      "{\"kind\":\"ping\",\"mode\":%s,\"exe\":%s,\"conversions\":%d,\"message\":%s,"
      "\"exit\":%lu,\"idle\":%s,\"busy\":%s}\n",
      Quote(mode).c_str(), Quote(exe).c_str(), conversions, Quote(message).c_str(), code,
      Numbers(idle).c_str(), Numbers(busy).c_str());
  fflush(stdout);
  return 0;
}

// The probe exactly as the worker runs it, before each conversion.
int DurationRuns(int runs, const std::wstring& converter, const std::wstring& clip) {
  for (int i = 0; i < runs; ++i) {
    const double t0 = NowMs();
    // Declared anew for each run, so no probe starts from the facts gathered by the one before.
    PictureFacts picture;
    SoundFacts sound;
    const int64_t duration = ProbeInput(converter, clip, L"", picture, sound);
    printf("{\"kind\":\"duration\",\"run\":%d,\"wall_ms\":%.3f,\"duration_cs\":%lld}\n", i,
           NowMs() - t0, static_cast<long long>(duration));
    fflush(stdout);
    Sleep(200);
  }
  return 0;
}

int ProgressRuns(int runs, const std::wstring& exe, const std::wstring& cls,
                 const std::wstring& clip, const std::wstring& out) {
  Child app = Launch(exe, cls.c_str());
  PrepareWindow(app, clip, out);
  Sleep(500);
  const HWND label = GetDlgItem(app.hwnd, kIdProgress);
  for (int i = 0; i < runs; ++i) {
    // Starts before ConvertFromWindow deletes the old output and reads the CPU times, so the
    // label's times count from slightly earlier than wall_ms does.
    const double t0 = NowMs();
    // A value of -1 in the record means that the text was not seen during the run.
    double firstPercent = -1;
    double firstLeft = -1;
    std::wstring last;
    int texts = 0;
    const WindowRun run = ConvertFromWindow(app, out, 4, [&] {
      const std::wstring text = TextOf(label);
      // Counts the changes that the polling sees. A text that comes and goes between two looks is
      // missed.
      if (text != last) ++texts;
      last = text;
      if (firstPercent < 0 && text.find(L'%') != std::wstring::npos) firstPercent = NowMs() - t0;
      // This word is part of the label's wording for the time left, so a change to that text must
      // be followed here.
      if (firstLeft < 0 && text.find(L"circa") != std::wstring::npos) firstLeft = NowMs() - t0;
      Sleep(5);
    });
    printf(
        "{\"kind\":\"progress\",\"run\":%d,\"wall_ms\":%.3f,\"first_percent_ms\":%.3f,"
        "\"first_left_ms\":%.3f,\"texts\":%d,\"message\":%s}\n",
        i, run.wallMs, firstPercent, firstLeft, texts, Quote(run.message).c_str());
    fflush(stdout);
    Sleep(300);
  }
  DeleteFileW(out.c_str());
  printf("{\"kind\":\"closed\",\"exit\":%lu}\n", Close(app));
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Copied into strings so that == below compares the text and not pointers. The counts include
  // the program's own name: startup with its five arguments makes 7.
  const std::vector<std::wstring> a(argv, argv + argc);
  if (argc == 7 && a[1] == L"startup") {
    const std::wstring exes[2] = {a[3], a[5]};
    const std::wstring classes[2] = {a[4], a[6]};
    return Startup(_wtoi(a[2].c_str()), exes, classes);
  }
  if (argc == 5 && a[1] == L"idle") return Idle(_wtof(a[2].c_str()), a[3], a[4]);
  if (argc == 8 && a[1] == L"overhead") return Overhead(a[2], a[3], a[4], a[5], a[6], a[7]);
  if (argc == 9 && a[1] == L"ping")
    return PingRuns(static_cast<size_t>(_wtoi(a[2].c_str())), a[3], a[4], a[5], a[6], a[7], a[8]);
  if (argc == 5 && a[1] == L"duration") return DurationRuns(_wtoi(a[2].c_str()), a[3], a[4]);
  if (argc == 7 && a[1] == L"progress")
    return ProgressRuns(_wtoi(a[2].c_str()), a[3], a[4], a[5], a[6]);
  // Reached for an unknown command or a wrong number of arguments. Fail also exits with 2, but it
  // leaves a JSON record on stdout.
  fprintf(stderr, "usage: see the head of probe.cpp\n");
  return 2;
}
