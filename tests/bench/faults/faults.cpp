// Planted in the program under test before its window exists (see
// plant.cpp): replaces a few entries of the program's import table so that a
// test can make one platform call fail, and records every message box the
// program shows with the owner and flags it asked for. Inert unless
// QB_FAULTS_LOG is set in the program's environment. Every start of a
// process and every look for a file named ffmpeg.exe is logged with its
// result and error code, so that a converter that was not started says why;
// a start also with its creation flags and the program's error mode then.
//
//   QB_FAULTS_LOG             log of JSON lines (Windows path)
//   QB_FAULT_THREADS=N        the first N CreateThread calls fail
//   QB_FAULT_PROCESSES=N      the first N CreateProcessW calls fail
//   QB_FAULT_FONT_HEIGHT=H    every CreateFontW of height H fails
//   QB_FAULT_REGISTER_CLASS=C RegisterClassExW of class C fails
//   QB_FAULT_CREATE_WINDOW=C  CreateWindowExW of class C fails
//   QB_FAULT_SEARCH_GATE=P    every look for ffmpeg.exe waits until the
//                             (Windows) path P exists, as a search held up
//                             by a slow network folder would
//   QB_FAULT_REFUSE_CREATE=C  windows of class C answer WM_CREATE with -1
//                             after their own procedure has run, and are
//                             destroyed inside CreateWindowExW, which fails;
//                             the messages of their birth and end are logged
//   QB_FAULT_LIBRARY=NAME     the first LoadLibraryW or LoadLibraryExW of a
//                             DLL named NAME (in any folder) fails; every
//                             load through either is logged
//   QB_FAULT_PROBES=N         the first N starts of a probe fail (a probe: a
//                             command line without "-stats", the converter
//                             on its input alone); QB_FAULT_PROCESSES counts
//                             the other starts only
//   QB_FAULT_TASKBAR=1        CoCreateInstance of CLSID_TaskbarList, looked
//                             up with GetProcAddress, gives a stand-in that
//                             logs every call (Wine's own does nothing)
//   QB_FAULT_TASKBAR_FAILS=N  with QB_FAULT_TASKBAR, the first N of those
//                             CoCreateInstance calls fail (E_FAIL)
//   QB_FAULT_JOB_OBJECT=1     every CreateJobObjectW fails, as inside a job
//                             that allows no job of its own
//
// Every SetThreadExecutionState is logged with its flags and what it
// returned, so that a test can tell when the program keeps the computer
// awake. Message boxes (asked for, shown, closed) and posts are logged with
// GetTickCount64, which is the same clock in every process of the machine.
//
// Every PostMessageW of a private message (WM_APP and above) and every
// RegisterWindowMessageW is logged too, so that a test can name a job's
// messages and the registered ones.
#include <windows.h>

#include <shobjidl.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

std::wstring Env(const wchar_t* name) {
  wchar_t buffer[1024];
  const DWORD n = GetEnvironmentVariableW(name, buffer, 1024);
  return n > 0 && n < 1024 ? std::wstring(buffer, n) : std::wstring();
}

std::wstring logPath;
LONG threadFailuresLeft = 0;
LONG processFailuresLeft = 0;
int failFontHeight = 0;
std::wstring failRegisterClass;
std::wstring failCreateWindow;
std::wstring refuseCreate;
std::wstring failLibrary;
LONG libraryFailuresLeft = 1;
LONG probeFailuresLeft = 0;
bool taskbarStandIn = false;
LONG taskbarFailuresLeft = 0;
bool failJobObject = false;

// Pure ASCII: every other code unit becomes \uXXXX.
std::string Json(const std::wstring& s) {
  std::string out = "\"";
  for (wchar_t c : s) {
    if (c == L'"' || c == L'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c) & 0xFFFFu);
      out += buf;
    }
  }
  return out + "\"";
}

std::string Number(unsigned long long v) { return std::to_string(v); }

std::string Handle(const void* h) { return Number(reinterpret_cast<UINT_PTR>(h)); }

SRWLOCK logLock = SRWLOCK_INIT;

// One write per record, one thread at a time: under Wine, two threads
// appending at once were seen to write over each other's records.
void Log(const std::string& fields) {
  if (logPath.empty()) return;
  const std::string line = "{" + fields + ",\"tid\":" + Number(GetCurrentThreadId()) + "}\n";
  AcquireSRWLockExclusive(&logLock);
  HANDLE h = CreateFileW(logPath.c_str(), FILE_APPEND_DATA,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(h);
  }
  ReleaseSRWLockExclusive(&logLock);
}

// A class name argument may be an atom rather than a text.
std::wstring ClassText(LPCWSTR name) {
  if (!name) return L"";
  if (IS_INTRESOURCE(name)) return L"#" + std::to_wstring(reinterpret_cast<UINT_PTR>(name));
  return name;
}

decltype(&CreateThread) realCreateThread;
decltype(&CreateFontW) realCreateFontW;
decltype(&RegisterClassExW) realRegisterClassExW;
decltype(&CreateWindowExW) realCreateWindowExW;
decltype(&MessageBoxW) realMessageBoxW;
decltype(&CreateProcessW) realCreateProcessW;
decltype(&GetFileAttributesW) realGetFileAttributesW;
decltype(&LoadLibraryW) realLoadLibraryW;
decltype(&LoadLibraryExW) realLoadLibraryExW;
decltype(&GetProcAddress) realGetProcAddress;
decltype(&PostMessageW) realPostMessageW;
decltype(&RegisterWindowMessageW) realRegisterWindowMessageW;
decltype(&CreateJobObjectW) realCreateJobObjectW;
decltype(&SetThreadExecutionState) realSetThreadExecutionState;

HANDLE WINAPI FakeCreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack,
                               LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                               LPDWORD id) {
  if (InterlockedDecrement(&threadFailuresLeft) >= 0) {
    Log("\"call\":\"CreateThread\",\"failed\":true");
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HANDLE thread = realCreateThread(security, stack, start, parameter, flags, id);
  Log("\"call\":\"CreateThread\",\"failed\":false,\"handle\":" + Handle(thread));
  return thread;
}

HFONT WINAPI FakeCreateFontW(int height, int width, int escapement, int orientation, int weight,
                             DWORD italic, DWORD underline, DWORD strikeOut, DWORD charset,
                             DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                             DWORD pitchAndFamily, LPCWSTR face) {
  const bool fail = failFontHeight != 0 && height == failFontHeight;
  HFONT font = fail ? nullptr
                    : realCreateFontW(height, width, escapement, orientation, weight, italic,
                                      underline, strikeOut, charset, outPrecision, clipPrecision,
                                      quality, pitchAndFamily, face);
  if (fail) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  Log("\"call\":\"CreateFontW\",\"height\":" + std::to_string(height) +
      ",\"weight\":" + std::to_string(weight) + ",\"failed\":" + (fail ? "true" : "false") +
      ",\"handle\":" + Handle(font));
  return font;
}

WNDPROC refusedProcedure;

// Only the messages of a window's birth and end: enough to show that the
// procedure saw the window both made and destroyed.
LRESULT CALLBACK RefusingProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const bool told = message == WM_NCCREATE || message == WM_CREATE || message == WM_DESTROY ||
                    message == WM_NCDESTROY;
  if (told) Log("\"call\":\"WindowProcedure\",\"message\":" + Number(message));
  const LRESULT answer = CallWindowProcW(refusedProcedure, hwnd, message, wParam, lParam);
  if (message != WM_CREATE) return answer;
  // Windows destroys a window that refuses WM_CREATE, so its procedure gets
  // WM_DESTROY; Wine 8 sends it WM_NCDESTROY only. Destroying it here gives
  // the procedure what Windows gives it.
  DestroyWindow(hwnd);
  return -1;
}

ATOM WINAPI FakeRegisterClassExW(const WNDCLASSEXW* wc) {
  const std::wstring name = ClassText(wc ? wc->lpszClassName : nullptr);
  const bool fail = !failRegisterClass.empty() && name == failRegisterClass;
  if (fail) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  WNDCLASSEXW refusing;
  if (!fail && wc && !refuseCreate.empty() && name == refuseCreate) {
    refusing = *wc;
    refusedProcedure = wc->lpfnWndProc;
    refusing.lpfnWndProc = RefusingProcedure;
    wc = &refusing;
  }
  const ATOM atom = fail ? 0 : realRegisterClassExW(wc);
  Log("\"call\":\"RegisterClassExW\",\"class\":" + Json(name) +
      ",\"failed\":" + (fail ? "true" : "false") + ",\"atom\":" + Number(atom));
  return atom;
}

HWND WINAPI FakeCreateWindowExW(DWORD exStyle, LPCWSTR cls, LPCWSTR title, DWORD style, int x,
                                int y, int width, int height, HWND parent, HMENU menu,
                                HINSTANCE instance, LPVOID param) {
  const std::wstring name = ClassText(cls);
  if (!failCreateWindow.empty() && name == failCreateWindow) {
    Log("\"call\":\"CreateWindowExW\",\"class\":" + Json(name) + ",\"failed\":true");
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return realCreateWindowExW(exStyle, cls, title, style, x, y, width, height, parent, menu,
                             instance, param);
}

// The moment a box is shown (WM_SHOWWINDOW, sent as it becomes visible):
// what the user sees comes then, not at the call. Also on the performance
// counter, to be set against another process's moments finer than the tick.
LRESULT CALLBACK WatchBoxes(int code, WPARAM wParam, LPARAM lParam) {
  const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && sent->message == WM_SHOWWINDOW && sent->wParam) {
    wchar_t cls[16] = {};
    GetClassNameW(sent->hwnd, cls, 16);
    if (std::wcscmp(cls, L"#32770") == 0) {
      LARGE_INTEGER now;
      QueryPerformanceCounter(&now);
      Log("\"call\":\"MessageBoxShown\",\"box\":" + Handle(sent->hwnd) +
          ",\"tick\":" + Number(GetTickCount64()) +
          ",\"qpc\":" + Number(static_cast<unsigned long long>(now.QuadPart)));
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Logged when the box is asked for, when it is shown and when it is closed.
int WINAPI FakeMessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  const std::string what = "\"owner\":" + Handle(owner) + ",\"type\":" + Number(type) +
                           ",\"text\":" + Json(text ? text : L"") +
                           ",\"caption\":" + Json(caption ? caption : L"");
  Log("\"call\":\"MessageBoxW\",\"phase\":\"open\"," + what +
      ",\"tick\":" + Number(GetTickCount64()));
  HHOOK watch = SetWindowsHookExW(WH_CALLWNDPROC, WatchBoxes, nullptr, GetCurrentThreadId());
  const int answer = realMessageBoxW(owner, text, caption, type);
  if (watch) UnhookWindowsHookEx(watch);
  Log("\"call\":\"MessageBoxW\",\"phase\":\"closed\",\"answer\":" + std::to_string(answer) + "," +
      what + ",\"tick\":" + Number(GetTickCount64()));
  return answer;
}

BOOL WINAPI FakeCreateProcessW(LPCWSTR application, LPWSTR line, LPSECURITY_ATTRIBUTES process,
                               LPSECURITY_ATTRIBUTES thread, BOOL inherit, DWORD flags,
                               LPVOID environment, LPCWSTR dir, LPSTARTUPINFOW startup,
                               LPPROCESS_INFORMATION info) {
  const bool probe = !line || !std::wcsstr(line, L" -stats ");
  const bool fail = InterlockedDecrement(probe ? &probeFailuresLeft : &processFailuresLeft) >= 0;
  const BOOL ok = !fail && realCreateProcessW(application, line, process, thread, inherit, flags,
                                              environment, dir, startup, info);
  const DWORD error = ok ? 0 : fail ? ERROR_NOT_ENOUGH_MEMORY : GetLastError();
  Log("\"call\":\"CreateProcessW\",\"application\":" + Json(application ? application : L"") +
      ",\"probe\":" + (probe ? "true" : "false") + ",\"failed\":" + (ok ? "false" : "true") +
      ",\"error\":" + Number(error) + ",\"flags\":" + Number(flags) +
      ",\"error_mode\":" + Number(GetErrorMode()));
  SetLastError(error);
  return ok;
}

std::wstring searchGate;

DWORD WINAPI FakeGetFileAttributesW(LPCWSTR path) {
  const std::wstring name = path ? path : L"";
  const std::wstring tail = L"ffmpeg.exe";
  const bool converter = name.size() >= tail.size() &&
                         _wcsicmp(name.c_str() + name.size() - tail.size(), tail.c_str()) == 0;
  if (converter && !searchGate.empty())
    while (realGetFileAttributesW(searchGate.c_str()) == INVALID_FILE_ATTRIBUTES) Sleep(20);
  const DWORD attributes = realGetFileAttributesW(path);
  const DWORD error = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : 0;
  if (converter)
    Log("\"call\":\"GetFileAttributesW\",\"path\":" + Json(name) +
        ",\"attributes\":" + Number(attributes) + ",\"error\":" + Number(error));
  SetLastError(error);
  return attributes;
}

// Whether this load is the one of QB_FAULT_LIBRARY to fail: the name after
// the last separator is the DLL's, whatever folder comes before it.
bool FailLoad(LPCWSTR path) {
  if (failLibrary.empty() || !path) return false;
  const wchar_t* name = path;
  for (const wchar_t* c = path; *c; ++c)
    if (*c == L'\\' || *c == L'/') name = c + 1;
  return _wcsicmp(name, failLibrary.c_str()) == 0 &&
         InterlockedDecrement(&libraryFailuresLeft) >= 0;
}

void LogLoad(const char* call, LPCWSTR path, DWORD flags, bool fail, DWORD error) {
  Log(std::string("\"call\":\"") + call + "\",\"path\":" + Json(path ? path : L"") + ",\"flags\":" +
      Number(flags) + ",\"failed\":" + (fail ? "true" : "false") + ",\"error\":" + Number(error));
}

HMODULE WINAPI FakeLoadLibraryW(LPCWSTR path) {
  const bool fail = FailLoad(path);
  HMODULE module = fail ? nullptr : realLoadLibraryW(path);
  const DWORD error = fail ? ERROR_MOD_NOT_FOUND : module ? 0 : GetLastError();
  LogLoad("LoadLibraryW", path, 0, !module, error);
  SetLastError(error);
  return module;
}

HMODULE WINAPI FakeLoadLibraryExW(LPCWSTR path, HANDLE file, DWORD flags) {
  const bool fail = FailLoad(path);
  HMODULE module = fail ? nullptr : realLoadLibraryExW(path, file, flags);
  const DWORD error = fail ? ERROR_MOD_NOT_FOUND : module ? 0 : GetLastError();
  LogLoad("LoadLibraryExW", path, flags, !module, error);
  SetLastError(error);
  return module;
}

BOOL WINAPI FakePostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const BOOL ok = realPostMessageW(window, message, wParam, lParam);
  if (message >= WM_APP && message < 0xC000)
    Log("\"call\":\"PostMessageW\",\"window\":" + Handle(window) +
        ",\"message\":" + Number(message) + ",\"wparam\":" + Number(wParam) +
        ",\"lparam\":" + Number(static_cast<UINT_PTR>(lParam)) +
        ",\"ok\":" + (ok ? "true" : "false") + ",\"tick\":" + Number(GetTickCount64()));
  return ok;
}

HANDLE WINAPI FakeCreateJobObjectW(LPSECURITY_ATTRIBUTES security, LPCWSTR name) {
  HANDLE job = failJobObject ? nullptr : realCreateJobObjectW(security, name);
  const DWORD error = failJobObject ? ERROR_ACCESS_DENIED : job ? 0 : GetLastError();
  Log("\"call\":\"CreateJobObjectW\",\"failed\":" + std::string(job ? "false" : "true") +
      ",\"error\":" + Number(error));
  SetLastError(error);
  return job;
}

EXECUTION_STATE WINAPI FakeSetThreadExecutionState(EXECUTION_STATE flags) {
  const EXECUTION_STATE before = realSetThreadExecutionState(flags);
  Log("\"call\":\"SetThreadExecutionState\",\"flags\":" + Number(flags) +
      ",\"answer\":" + Number(before) + ",\"tick\":" + Number(GetTickCount64()));
  return before;
}

UINT WINAPI FakeRegisterWindowMessageW(LPCWSTR name) {
  const UINT message = realRegisterWindowMessageW(name);
  Log("\"call\":\"RegisterWindowMessageW\",\"name\":" + Json(name ? name : L"") +
      ",\"message\":" + Number(message));
  return message;
}

// The taskbar's list as the program sees it: every call logged, all
// answered S_OK.
struct StandInTaskbar : ITaskbarList3 {
  LONG references = 1;

  static HRESULT Told(const std::string& call, const std::string& fields = "") {
    Log("\"call\":\"ITaskbarList3." + call + "\"" + (fields.empty() ? "" : ",") + fields);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_ITaskbarList) ||
        IsEqualGUID(iid, IID_ITaskbarList2) || IsEqualGUID(iid, IID_ITaskbarList3)) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = InterlockedDecrement(&references);
    Told("Release", "\"left\":" + Number(left));
    return left;  // never freed: the log may still name it
  }
  HRESULT STDMETHODCALLTYPE HrInit() override { return Told("HrInit"); }
  HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return Told("AddTab"); }
  HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return Told("DeleteTab"); }
  HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return Told("ActivateTab"); }
  HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return Told("SetActiveAlt"); }
  HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, BOOL) override {
    return Told("MarkFullscreenWindow");
  }
  HRESULT STDMETHODCALLTYPE SetProgressValue(HWND window, ULONGLONG done,
                                             ULONGLONG total) override {
    return Told("SetProgressValue", "\"window\":" + Handle(window) + ",\"done\":" + Number(done) +
                                        ",\"total\":" + Number(total));
  }
  HRESULT STDMETHODCALLTYPE SetProgressState(HWND window, TBPFLAG flags) override {
    return Told("SetProgressState", "\"window\":" + Handle(window) + ",\"flags\":" + Number(flags));
  }
  HRESULT STDMETHODCALLTYPE RegisterTab(HWND, HWND) override { return Told("RegisterTab"); }
  HRESULT STDMETHODCALLTYPE UnregisterTab(HWND) override { return Told("UnregisterTab"); }
  HRESULT STDMETHODCALLTYPE SetTabOrder(HWND, HWND) override { return Told("SetTabOrder"); }
  HRESULT STDMETHODCALLTYPE SetTabActive(HWND, HWND, DWORD) override {
    return Told("SetTabActive");
  }
  HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND, UINT, LPTHUMBBUTTON) override {
    return Told("ThumbBarAddButtons");
  }
  HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND, UINT, LPTHUMBBUTTON) override {
    return Told("ThumbBarUpdateButtons");
  }
  HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override {
    return Told("ThumbBarSetImageList");
  }
  HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND, HICON, LPCWSTR) override {
    return Told("SetOverlayIcon");
  }
  HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR) override {
    return Told("SetThumbnailTooltip");
  }
  HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT*) override {
    return Told("SetThumbnailClip");
  }
};

using CreateInstance = HRESULT(WINAPI*)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*);
CreateInstance realCoCreateInstance;

HRESULT WINAPI FakeCoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid,
                                    LPVOID* out) {
  if (!IsEqualGUID(clsid, CLSID_TaskbarList))
    return realCoCreateInstance(clsid, outer, context, iid, out);
  if (InterlockedDecrement(&taskbarFailuresLeft) >= 0) {
    *out = nullptr;
    Log("\"call\":\"CoCreateInstance\",\"clsid\":\"TaskbarList\",\"answer\":" +
        Number(static_cast<ULONG>(E_FAIL)));
    return E_FAIL;
  }
  auto* list = new StandInTaskbar;
  const HRESULT answer = list->QueryInterface(iid, out);
  list->references = 1;  // the one reference the caller now holds, if any
  Log(std::string("\"call\":\"CoCreateInstance\",\"clsid\":\"TaskbarList\",\"iid3\":") +
      (IsEqualGUID(iid, IID_ITaskbarList3) ? "true" : "false") + ",\"context\":" + Number(context) +
      ",\"answer\":" + Number(static_cast<ULONG>(answer)));
  return answer;
}

FARPROC WINAPI FakeGetProcAddress(HMODULE module, LPCSTR name) {
  const FARPROC found = realGetProcAddress(module, name);
  if (!taskbarStandIn || !found || IS_INTRESOURCE(name) || std::strcmp(name, "CoCreateInstance"))
    return found;
  realCoCreateInstance = reinterpret_cast<CreateInstance>(reinterpret_cast<void*>(found));
  return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&FakeCoCreateInstance));
}

struct Replacement {
  const char* name;
  void* fake;
  void** real;
};

// Points the program's import entries of these functions at the fakes.
std::string PatchImports(const Replacement* replacements, size_t count) {
  auto* base = reinterpret_cast<unsigned char*>(GetModuleHandleW(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  std::string patched;
  if (!dir.VirtualAddress) return patched;
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name;
       ++d) {
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
        base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const char* name =
          reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name;
      for (size_t i = 0; i < count; ++i) {
        if (std::strcmp(name, replacements[i].name) != 0) continue;
        DWORD old = 0;
        VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old);
        *replacements[i].real = reinterpret_cast<void*>(slots->u1.Function);
        slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacements[i].fake);
        VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
        patched += std::string(patched.empty() ? "" : ",") + "\"" + name + "\"";
      }
    }
  }
  return patched;
}

void Plant() {
  logPath = Env(L"QB_FAULTS_LOG");
  if (logPath.empty()) return;
  threadFailuresLeft = _wtoi(Env(L"QB_FAULT_THREADS").c_str());
  processFailuresLeft = _wtoi(Env(L"QB_FAULT_PROCESSES").c_str());
  failFontHeight = _wtoi(Env(L"QB_FAULT_FONT_HEIGHT").c_str());
  failRegisterClass = Env(L"QB_FAULT_REGISTER_CLASS");
  failCreateWindow = Env(L"QB_FAULT_CREATE_WINDOW");
  searchGate = Env(L"QB_FAULT_SEARCH_GATE");
  refuseCreate = Env(L"QB_FAULT_REFUSE_CREATE");
  failLibrary = Env(L"QB_FAULT_LIBRARY");
  probeFailuresLeft = _wtoi(Env(L"QB_FAULT_PROBES").c_str());
  taskbarStandIn = _wtoi(Env(L"QB_FAULT_TASKBAR").c_str()) != 0;
  taskbarFailuresLeft = _wtoi(Env(L"QB_FAULT_TASKBAR_FAILS").c_str());
  failJobObject = _wtoi(Env(L"QB_FAULT_JOB_OBJECT").c_str()) != 0;
  const Replacement replacements[] = {
      {"CreateThread", reinterpret_cast<void*>(&FakeCreateThread),
       reinterpret_cast<void**>(&realCreateThread)},
      {"CreateFontW", reinterpret_cast<void*>(&FakeCreateFontW),
       reinterpret_cast<void**>(&realCreateFontW)},
      {"RegisterClassExW", reinterpret_cast<void*>(&FakeRegisterClassExW),
       reinterpret_cast<void**>(&realRegisterClassExW)},
      {"CreateWindowExW", reinterpret_cast<void*>(&FakeCreateWindowExW),
       reinterpret_cast<void**>(&realCreateWindowExW)},
      {"MessageBoxW", reinterpret_cast<void*>(&FakeMessageBoxW),
       reinterpret_cast<void**>(&realMessageBoxW)},
      {"CreateProcessW", reinterpret_cast<void*>(&FakeCreateProcessW),
       reinterpret_cast<void**>(&realCreateProcessW)},
      {"GetFileAttributesW", reinterpret_cast<void*>(&FakeGetFileAttributesW),
       reinterpret_cast<void**>(&realGetFileAttributesW)},
      {"LoadLibraryW", reinterpret_cast<void*>(&FakeLoadLibraryW),
       reinterpret_cast<void**>(&realLoadLibraryW)},
      {"LoadLibraryExW", reinterpret_cast<void*>(&FakeLoadLibraryExW),
       reinterpret_cast<void**>(&realLoadLibraryExW)},
      {"GetProcAddress", reinterpret_cast<void*>(&FakeGetProcAddress),
       reinterpret_cast<void**>(&realGetProcAddress)},
      {"PostMessageW", reinterpret_cast<void*>(&FakePostMessageW),
       reinterpret_cast<void**>(&realPostMessageW)},
      {"RegisterWindowMessageW", reinterpret_cast<void*>(&FakeRegisterWindowMessageW),
       reinterpret_cast<void**>(&realRegisterWindowMessageW)},
      {"CreateJobObjectW", reinterpret_cast<void*>(&FakeCreateJobObjectW),
       reinterpret_cast<void**>(&realCreateJobObjectW)},
      {"SetThreadExecutionState", reinterpret_cast<void*>(&FakeSetThreadExecutionState),
       reinterpret_cast<void**>(&realSetThreadExecutionState)},
  };
  const std::string patched =
      PatchImports(replacements, sizeof replacements / sizeof *replacements);
  Log("\"call\":\"planted\",\"patched\":[" + patched + "]");
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) Plant();
  return TRUE;
}
