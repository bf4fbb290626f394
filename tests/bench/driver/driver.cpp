// The bench's hands inside Wine: reads one command per line on stdin (fields
// separated by tabs, "\\", "\t", "\n" escaped) and answers each with one JSON
// line on stdout, so a test pays for one Wine start only.
#include <windows.h>
// after windows.h
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../protocol.h"

namespace {

// Asks for the size first, then converts into a string of exactly that size. With an explicit
// length no terminator is counted or written. The empty case returns early because the API treats
// a length of 0 as an error.
std::string Utf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                      nullptr);
  return s;
}

std::wstring Wide(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

// Minimal JSON building: enough for flat records and lists of them.
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}
std::string Quote(const std::wstring& w) { return Quote(Utf8(w)); }

// Builds a JSON object by appending to one string, with the braces put on by Json(). Add takes a
// value that is already JSON, which is how lists, null and nested objects get in; the other adders
// format theirs first. No key is looked up, so adding one twice writes it twice.
class Obj {
 public:
  Obj& Add(const char* key, const std::string& rawJson) {
    if (!body_.empty()) body_ += ",";
    body_ += Quote(std::string(key)) + ":" + rawJson;
    return *this;
  }
  Obj& Str(const char* key, const std::wstring& v) { return Add(key, Quote(v)); }
  Obj& Str(const char* key, const std::string& v) { return Add(key, Quote(v)); }
  Obj& Int(const char* key, long long v) { return Add(key, std::to_string(v)); }
  Obj& Bool(const char* key, bool v) { return Add(key, v ? "true" : "false"); }
  std::string Json() const { return "{" + body_ + "}"; }

 private:
  std::string body_;
};

// Joins items that are already JSON, so strings must have gone through Quote first. An empty
// vector gives [].
std::string List(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
  return out + "]";
}

// Handles travel as decimal integers and Arg turns them back, so a test can pass on a value from
// an earlier answer.
long long Handle(HWND h) { return static_cast<long long>(reinterpret_cast<UINT_PTR>(h)); }

// Writes left, top, width and height rather than four edges: edges 10, 20, 110, 50 become
// [10,20,100,30].
std::string RectJson(const RECT& r) {
  return List({std::to_string(r.left), std::to_string(r.top), std::to_string(r.right - r.left),
               std::to_string(r.bottom - r.top)});
}

std::wstring ClassOf(HWND h) {
  // Zeroed, so a failed call yields an empty class name.
  wchar_t buf[256] = {};
  GetClassNameW(h, buf, 256);
  return buf;
}

// WM_GETTEXT with a timeout: a hung program must not hang the bench.
std::wstring TextOf(HWND h) {
  DWORD_PTR len = 0;
  if (!SendMessageTimeoutW(h, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &len)) return {};
  // The zeroed buffer leaves room for the terminator. If the second message fails or times out, it
  // is still all zeros and the result is empty text.
  std::vector<wchar_t> buf(len + 2, L'\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutW(h, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()),
                      SMTO_ABORTIFHUNG, 2000, &got);
  return std::wstring(buf.data());
}

// Returns an Obj and not finished JSON so that callers can append their own fields, such as ok or
// a dialog's buttons. It calls TextOf, which sends messages to the window, so a slow program can
// delay it by seconds.
Obj WindowInfo(HWND h) {
  Obj o;
  RECT outer{}, client{};
  GetWindowRect(h, &outer);
  GetClientRect(h, &client);
  HWND parent = GetAncestor(h, GA_PARENT);
  RECT inParent = outer;
  // GetAncestor gives the desktop as parent of a top-level window, so rect stays in screen
  // coordinates there. For a child at screen 110,220 in a parent whose client area starts at
  // 100,200, rect begins at 10,20. The RECT is passed as two points that are moved together.
  if (parent && parent != GetDesktopWindow()) {
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&inParent), 2);
  }
  POINT origin{0, 0};
  ClientToScreen(h, &origin);
  DWORD pid = 0;
  DWORD tid = GetWindowThreadProcessId(h, &pid);
  // The styles go through DWORD first, so one with the top bit set, such as WS_POPUP, comes out as
  // a positive number and is not sign-extended to 64 bits. A top-level window reports parent 0;
  // its owner is a separate field.
  o.Int("hwnd", Handle(h))
      .Str("class", ClassOf(h))
      .Str("text", TextOf(h))
      .Int("id", static_cast<long long>(GetWindowLongPtrW(h, GWLP_ID)))
      .Int("style", static_cast<long long>(static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE))))
      .Int("exstyle", static_cast<long long>(static_cast<DWORD>(GetWindowLongW(h, GWL_EXSTYLE))))
      .Add("rect", RectJson(inParent))
      .Add("window_rect", RectJson(outer))
      .Add("client_rect", RectJson(client))
      .Add("client_origin", List({std::to_string(origin.x), std::to_string(origin.y)}))
      .Bool("visible", IsWindowVisible(h))
      .Bool("enabled", IsWindowEnabled(h))
      .Int("parent", Handle(parent == GetDesktopWindow() ? nullptr : parent))
      .Int("owner", Handle(GetWindow(h, GW_OWNER)))
      .Int("pid", pid)
      .Int("tid", tid);
  return o;
}

// Follows the sibling chain, which runs in Z order from the top, so the order can change when
// siblings are restacked.
std::vector<HWND> DirectChildren(HWND parent) {
  std::vector<HWND> out;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
  return out;
}

// Children in creation order: enumeration order, direct children only.
std::vector<HWND> ChildrenInOrder(HWND parent) {
  std::vector<HWND> out;
  struct Ctx {
    HWND parent;
    std::vector<HWND>* out;
  } ctx{parent, &out};
  // The callback must be a plain function pointer, so the lambda captures nothing and gets ctx
  // through the LPARAM. A context on the stack is enough, because the enumeration is over when the
  // call returns.
  EnumChildWindows(
      parent,
      [](HWND h, LPARAM lp) -> BOOL {
        auto* c = reinterpret_cast<Ctx*>(lp);
        // EnumChildWindows also visits grandchildren, such as the edit inside a combo box; those
        // have another immediate parent and are dropped.
        if (GetAncestor(h, GA_PARENT) == c->parent) c->out->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&ctx));
  return out;
}

// Collects the handles first and lets callers query them afterwards, so no message is sent to a
// window during the enumeration. A window may be gone by the time a caller looks at it.
std::vector<HWND> TopLevels() {
  std::vector<HWND> out;
  EnumWindows(
      [](HWND h, LPARAM lp) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&out));
  return out;
}

// Carries out one command at a time and holds the channel to the hook. Run picks a method by name,
// and that method returns the finished JSON answer. Some commands work from outside with plain
// window calls; others go through Query, which leaves its result in shared_. That block holds a
// single result, so a command must read it before the next Query.
class Driver {
 public:
  Driver() {
    wchar_t mappingName[64], eventName[64];
    bench::SharedNames(GetCurrentProcessId(), mappingName, eventName, 64);
    // INVALID_HANDLE_VALUE means memory backed by the paging file, which starts zeroed. Failures
    // in this constructor are not reported at once: Query tests what it needs and answers with an
    // error, so commands that need no hook still work.
    mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                  sizeof(bench::Shared), mappingName);
    shared_ = static_cast<bench::Shared*>(
        MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(bench::Shared)));
    // Auto-reset and initially unset: a wait that succeeds clears it, so the next wait needs a new
    // signal.
    event_ = CreateEventW(nullptr, FALSE, FALSE, eventName);
    // Every process that registers the same string gets the same message number, so the number
    // itself need not be passed around.
    queryMessage_ = RegisterWindowMessageW(bench::kQueryMessageName);

    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path);
    // Keeps the folder with its separator, so the DLL is loaded from beside the executable.
    // Without a separator npos + 1 wraps to 0 and the folder is empty.
    dir.resize(dir.find_last_of(L"\\/") + 1);
    // The hook procedure has to be in a DLL, because Windows loads it into the process of the
    // hooked thread. The module handle is kept for SetWindowsHookExW.
    hookModule_ = LoadLibraryW((dir + L"bench_hook.dll").c_str());
    if (hookModule_) {
      hookProc_ = reinterpret_cast<HOOKPROC>(
          reinterpret_cast<void*>(GetProcAddress(hookModule_, "BenchGetMsgProc")));
    }
  }

  // Dispatches on the first field; the methods read the rest by index through Arg, Num and Str.
  // The map is built once, on the first call, and holds member functions, so the driver is passed
  // as their first argument. A new command needs an entry here and a method with the same
  // signature.
  std::string Run(const std::vector<std::string>& f) {
    static const std::map<std::string,
                          std::function<std::string(Driver*, const std::vector<std::string>&)>>
        commands = {
            {"find", &Driver::Find},
            {"info", &Driver::Info},
            {"children", &Driver::Children},
            {"toplevels", &Driver::TopLevelList},
            {"dialogs", &Driver::Dialogs},
            {"combo", &Driver::Combo},
            {"gettext", &Driver::GetText},
            {"settext", &Driver::SetText},
            {"click", &Driver::Click},
            {"select", &Driver::Select},
            {"send", &Driver::Send},
            {"post", &Driver::Post},
            {"postonfile", &Driver::PostOnFile},
            {"font", &Driver::Font},
            {"ctlcolor", &Driver::CtlColor},
            {"classbrush", &Driver::ClassBrush},
            {"icon", &Driver::Icon},
            {"sync", &Driver::Sync},
            {"gone", &Driver::Gone},
            {"focus", &Driver::Focus},
            {"dropped", &Driver::Dropped},
            {"refcontrol", &Driver::RefControl},
            {"refdefproc", &Driver::RefDefProc},
            {"resources", &Driver::Resources},
            {"watch", &Driver::Watch},
            {"processes", &Driver::Processes},
            {"terminate", &Driver::Terminate},
        };
    if (f.empty()) return Error("empty command");
    auto it = commands.find(f[0]);
    if (it == commands.end()) return Error("unknown command " + f[0]);
    return it->second(this, f);
  }

 private:
  // Gives the failure answer that has a reason. Commands that only relay an API's success, such as
  // click, can also answer ok false without an error field.
  static std::string Error(const std::string& what) {
    return Obj().Bool("ok", false).Str("error", what).Json();
  }
  static HWND Arg(const std::vector<std::string>& f, size_t i) {
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(Num(f, i)));
  }
  // Base 0 accepts decimal, hexadecimal and octal: "0x10" gives 16 and "010" gives 8. A missing or
  // empty field gives dflt, but text that is no number gives 0.
  static long long Num(const std::vector<std::string>& f, size_t i, long long dflt = 0) {
    return i < f.size() && !f[i].empty() ? strtoll(f[i].c_str(), nullptr, 0) : dflt;
  }
  // A missing field reads the same as an empty one, which is what makes trailing arguments
  // optional.
  static std::wstring Str(const std::vector<std::string>& f, size_t i) {
    return i < f.size() ? Wide(f[i]) : std::wstring();
  }

  // find CLASS TITLE TIMEOUT_MS: waits for a top-level window; empty = any.
  std::string Find(const std::vector<std::string>& f) {
    std::wstring cls = Str(f, 1), title = Str(f, 2);
    DWORD deadline = GetTickCount() + static_cast<DWORD>(Num(f, 3));
    for (;;) {
      HWND h =
          FindWindowW(cls.empty() ? nullptr : cls.c_str(), title.empty() ? nullptr : title.c_str());
      if (h) return WindowInfo(h).Bool("ok", true).Json();
      // The signed difference stays right when the 32-bit tick count wraps: with a deadline of
      // 0x10 and a count of 0xFFFFFFF0 it is -32, so the wait goes on. The test follows the
      // search, so a timeout of 0 still looks once.
      if (static_cast<LONG>(GetTickCount() - deadline) >= 0) return Error("not found");
      Sleep(50);
    }
  }

  std::string Info(const std::vector<std::string>& f) {
    HWND h = Arg(f, 1);
    if (!IsWindow(h)) return Error("no such window");
    return WindowInfo(h).Bool("ok", true).Json();
  }

  // Lists one level only; a test reads a deeper tree by calling again with a child's hwnd from the
  // answer.
  std::string Children(const std::vector<std::string>& f) {
    HWND h = Arg(f, 1);
    if (!IsWindow(h)) return Error("no such window");
    std::vector<std::string> items;
    for (HWND c : ChildrenInOrder(h)) items.push_back(WindowInfo(c).Json());
    return Obj().Bool("ok", true).Add("children", List(items)).Json();
  }

  // toplevels [CLASS] [PID]
  std::string TopLevelList(const std::vector<std::string>& f) {
    std::wstring cls = Str(f, 1);
    DWORD pid = static_cast<DWORD>(Num(f, 2));
    std::vector<std::string> items;
    for (HWND h : TopLevels()) {
      DWORD owner = 0;
      GetWindowThreadProcessId(h, &owner);
      // An empty class or a pid of 0 switches that filter off. The class must match exactly, case
      // included. Filtering comes before WindowInfo, which sends messages and can be slow for each
      // window.
      if (!cls.empty() && ClassOf(h) != cls) continue;
      if (pid && owner != pid) continue;
      items.push_back(WindowInfo(h).Json());
    }
    return Obj().Bool("ok", true).Add("windows", List(items)).Json();
  }

  // dialogs [PID]: visible "#32770" windows with their texts and buttons.
  std::string Dialogs(const std::vector<std::string>& f) {
    DWORD pid = static_cast<DWORD>(Num(f, 1));
    std::vector<std::string> items;
    for (HWND h : TopLevels()) {
      DWORD owner = 0;
      GetWindowThreadProcessId(h, &owner);
      // "#32770" is the system's own dialog class, which message boxes use as well.
      if (ClassOf(h) != L"#32770" || !IsWindowVisible(h)) continue;
      if (pid && owner != pid) continue;
      std::vector<std::string> statics, buttons;
      std::wstring message;
      HWND icon = nullptr;
      for (HWND c : DirectChildren(h)) {
        std::wstring cls = ClassOf(c);
        LONG style = GetWindowLongW(c, GWL_STYLE);
        if (_wcsicmp(cls.c_str(), L"Static") == 0) {
          // SS_ICON is one value of the type bits and not a flag of its own, hence the mask. An
          // icon static is kept by handle only, so its text does not appear among the statics.
          if ((style & SS_TYPEMASK) == SS_ICON) {
            icon = c;
            continue;
          }
          std::wstring t = TextOf(c);
          // The static with id 0xFFFF supplies the message, and its text is listed among the
          // statics too. Without such a static the message stays empty.
          if (GetDlgCtrlID(c) == 0xFFFF) message = t;
          statics.push_back(Quote(t));
        } else if (_wcsicmp(cls.c_str(), L"Button") == 0 && IsWindowVisible(c)) {
          buttons.push_back(Obj()
                                .Int("hwnd", Handle(c))
                                .Int("id", GetDlgCtrlID(c))
                                .Str("text", TextOf(c))
                                .Json());
        }
      }
      items.push_back(WindowInfo(h)
                          .Str("message", message)
                          .Add("statics", List(statics))
                          .Add("buttons", List(buttons))
                          .Int("icon_hwnd", Handle(icon))
                          .Json());
    }
    return Obj().Bool("ok", true).Add("dialogs", List(items)).Json();
  }

  std::string Combo(const std::vector<std::string>& f) {
    HWND h = Arg(f, 1);
    DWORD_PTR count = 0, sel = 0;
    if (!SendMessageTimeoutW(h, CB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 2000, &count))
      return Error("CB_GETCOUNT failed");
    SendMessageTimeoutW(h, CB_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, 2000, &sel);
    std::vector<std::string> items;
    // The count is read as signed, so an answer of CB_ERR, which is -1, runs no rows. The same
    // cast shows cursel as -1 when no row is selected.
    for (LRESULT i = 0; i < static_cast<LRESULT>(count); ++i) {
      DWORD_PTR len = 0;
      SendMessageTimeoutW(h, CB_GETLBTEXTLEN, i, 0, SMTO_ABORTIFHUNG, 2000, &len);
      std::vector<wchar_t> buf(len + 2, L'\0');
      DWORD_PTR got = 0;
      // This is a system message, so Windows copies the text between the processes and a pointer
      // into our own buffer works.
      SendMessageTimeoutW(h, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buf.data()),
                          SMTO_ABORTIFHUNG, 2000, &got);
      items.push_back(Quote(std::wstring(buf.data())));
    }
    return Obj()
        .Bool("ok", true)
        .Int("count", static_cast<LRESULT>(count))
        .Int("cursel", static_cast<LRESULT>(sel))
        .Add("items", List(items))
        .Json();
  }

  std::string GetText(const std::vector<std::string>& f) {
    HWND h = Arg(f, 1);
    if (!IsWindow(h)) return Error("no such window");
    return Obj().Bool("ok", true).Str("text", TextOf(h)).Json();
  }

  // settext HWND TEXT: WM_SETTEXT, so an edit field notifies its parent.
  std::string SetText(const std::vector<std::string>& f) {
    std::wstring text = Str(f, 2);
    DWORD_PTR r = 0;
    BOOL ok = SendMessageTimeoutW(Arg(f, 1), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                                  SMTO_ABORTIFHUNG, static_cast<UINT>(Num(f, 3, 5000)), &r);
    // ok tells that the window answered in time, and result is what it answered, so a window that
    // refuses the text can give ok true with result 0.
    return Obj().Bool("ok", ok).Int("result", static_cast<LONG_PTR>(r)).Json();
  }

  // click HWND: posted, so a message box opened by the click does not block us.
  std::string Click(const std::vector<std::string>& f) {
    BOOL ok = PostMessageW(Arg(f, 1), BM_CLICK, 0, 0);
    // ok says only that the message was queued, not that the button has acted on it.
    return Obj().Bool("ok", ok).Json();
  }

  // processes NAME: the ids of the running processes of that executable name.
  std::string Processes(const std::vector<std::string>& f) {
    const std::wstring name = Str(f, 1);
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return Error("no process snapshot");
    std::vector<std::string> ids;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snap, &entry); more; more = Process32NextW(snap, &entry)) {
      // Compares the whole file name, extension included and case ignored; szExeFile has no path.
      if (_wcsicmp(entry.szExeFile, name.c_str()) == 0)
        ids.push_back(std::to_string(entry.th32ProcessID));
    }
    CloseHandle(snap);
    return Obj().Bool("ok", true).Add("pids", List(ids)).Json();
  }

  // terminate PID: ends that process from outside, as Task Manager does.
  std::string Terminate(const std::vector<std::string>& f) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(Num(f, 1)));
    if (!process) return Error("cannot open the process");
    // The process ends with exit code 1. The call only starts the end, so the process may still
    // exist for a moment after the answer.
    const BOOL ok = TerminateProcess(process, 1);
    CloseHandle(process);
    return Obj().Bool("ok", ok).Json();
  }

  // watch MS CLICK AFTER PING HWND...: for MS milliseconds samples whether
  // each HWND is visible and enabled and, with PING, how long the thread of
  // PING takes to answer WM_NULL; posts BM_CLICK to CLICK (0: none) AFTER
  // milliseconds in (0: before the first sample). Every sample is taken here,
  // a few milliseconds apart, so none carries a round trip of the bench's
  // pipe; the answer holds the changes of state and when the click went.
  std::string Watch(const std::vector<std::string>& f) {
    const double span = static_cast<double>(Num(f, 1));
    HWND click = Arg(f, 2), ping = Arg(f, 4);
    const double click_after = static_cast<double>(Num(f, 3));
    std::vector<HWND> targets;
    for (size_t i = 5; i < f.size(); ++i) targets.push_back(Arg(f, i));
    LARGE_INTEGER frequency{}, start{};
    QueryPerformanceFrequency(&frequency);
    // Captures start by reference while it is still zero, so elapsed gives no useful time until
    // the counter is read into start below.
    auto elapsed = [&] {
      LARGE_INTEGER t{};
      QueryPerformanceCounter(&t);
      return static_cast<double>(t.QuadPart - start.QuadPart) * 1000.0 /
             static_cast<double>(frequency.QuadPart);
    };
    // Cuts to tenths of a millisecond: 12.37 becomes 123 and then 12.3, printed as 12.300000. The
    // -1 of a click that was never posted comes out as -1.000000.
    auto ms = [](double v) { return std::to_string(static_cast<long long>(v * 10) / 10.0); };
    QueryPerformanceCounter(&start);
    std::vector<std::string> changes, pings;
    // Starts empty, so with at least one target the first sample always differs and the initial
    // state is recorded.
    std::string last;
    long long samples = 0;
    double clicked = -1;
    // t begins at exactly 0, not at a measured time, so an AFTER of 0 is met in the first round.
    // It stays fixed within a round, so a click and a change of state seen in the same round carry
    // the same time. An MS of 0 takes no samples.
    for (double t = 0; t < span; t = elapsed()) {
      // A negative clicked doubles as the mark that no click was posted yet, so it goes out once.
      if (click && clicked < 0 && t >= click_after) {
        if (!PostMessageW(click, BM_CLICK, 0, 0)) return Error("BM_CLICK not posted");
        clicked = t;
      }
      std::string state;
      std::vector<std::string> flags;
      for (HWND h : targets) {
        const bool visible = IsWindowVisible(h), enabled = IsWindowEnabled(h);
        // Packs two letters for each target, "ve" for visible and enabled and "--" for neither, so
        // one string comparison covers all targets.
        state += visible ? 'v' : '-';
        state += enabled ? 'e' : '-';
        flags.push_back(List({visible ? "true" : "false", enabled ? "true" : "false"}));
      }
      if (state != last) changes.push_back(List({ms(t), List(flags)}));
      last = state;
      if (ping) {
        const double before = elapsed();
        DWORD_PTR r = 0;
        // SMTO_NORMAL waits the full 10 seconds even if the thread counts as hung, so a long block
        // is measured and not given up early. Sampling stands still meanwhile: a change during a
        // slow ping gets the time of the next round. No answer is recorded as -1.
        const BOOL answered = SendMessageTimeoutW(ping, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &r);
        pings.push_back(answered ? ms(elapsed() - before) : "-1");
      }
      ++samples;
      Sleep(5);
    }
    return Obj()
        .Bool("ok", true)
        .Int("samples", samples)
        .Add("clicked", ms(clicked))
        .Add("changes", List(changes))
        .Add("pings", List(pings))
        .Json();
  }

  // select HWND ROW: what picking a row does: the selection, then CBN_SELCHANGE
  // to the parent (posted).
  std::string Select(const std::vector<std::string>& f) {
    HWND h = Arg(f, 1);
    DWORD_PTR r = 0;
    if (!SendMessageTimeoutW(h, CB_SETCURSEL, static_cast<WPARAM>(Num(f, 2)), 0, SMTO_ABORTIFHUNG,
                             2000, &r))
      return Error("CB_SETCURSEL failed");
    int id = GetDlgCtrlID(h);
    // CB_SETCURSEL sends no notification by itself, so the one a user's choice would cause is made
    // here: the id in the low word, the code in the high word and the control in the LPARAM.
    // Posting it keeps the driver from waiting on the parent's handler.
    BOOL ok = PostMessageW(GetParent(h), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(h));
    return Obj().Bool("ok", ok).Int("result", static_cast<LONG_PTR>(r)).Json();
  }

  // send HWND MSG WPARAM LPARAM [TIMEOUT_MS]
  std::string Send(const std::vector<std::string>& f) {
    DWORD_PTR r = 0;
    // Cleared first, so that a code reported after a failure does not stem from an earlier call.
    SetLastError(0);
    BOOL ok = SendMessageTimeoutW(Arg(f, 1), static_cast<UINT>(Num(f, 2)),
                                  static_cast<WPARAM>(Num(f, 3)), static_cast<LPARAM>(Num(f, 4)),
                                  SMTO_ABORTIFHUNG, static_cast<UINT>(Num(f, 5, 5000)), &r);
    return Obj()
        .Bool("ok", ok)
        .Int("result", static_cast<LONG_PTR>(r))
        .Int("error", ok ? 0 : GetLastError())
        .Json();
  }

  std::string Post(const std::vector<std::string>& f) {
    BOOL ok = PostMessageW(Arg(f, 1), static_cast<UINT>(Num(f, 2)), static_cast<WPARAM>(Num(f, 3)),
                           static_cast<LPARAM>(Num(f, 4)));
    return Obj().Bool("ok", ok).Json();
  }

  // postonfile PATH DELAY_MS TIMEOUT_MS HWND MSG WPARAM LPARAM: waits, polling
  // every millisecond, until the (Windows) path exists, then DELAY_MS more,
  // then posts. A converter double's end file times a message to the moment
  // the converter ends, closer than a round trip to the test could. Answers
  // with GetTickCount64 when the file was seen and when the message went,
  // and the performance counter (one clock for every process of the
  // machine, finer than a millisecond) just before the post and once it
  // has returned, when the message is in the window's queue.
  std::string PostOnFile(const std::vector<std::string>& f) {
    const std::wstring path = Str(f, 1);
    const ULONGLONG delay = static_cast<ULONGLONG>(Num(f, 2));
    // A 64-bit tick count does not wrap in practice, so plain comparisons do here, unlike with the
    // 32-bit deadlines of find and gone.
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(Num(f, 3));
    while (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
      if (GetTickCount64() >= deadline) return Error("no such file in time");
      Sleep(1);
    }
    // The delay counts from this moment and is not limited by the timeout: with seen at 5000 and a
    // delay of 20, the post waits until the count reaches 5020.
    const ULONGLONG seen = GetTickCount64();
    while (GetTickCount64() < seen + delay) Sleep(1);
    const ULONGLONG posted = GetTickCount64();
    LARGE_INTEGER before, queued;
    QueryPerformanceCounter(&before);
    const BOOL ok = PostMessageW(Arg(f, 4), static_cast<UINT>(Num(f, 5)),
                                 static_cast<WPARAM>(Num(f, 6)), static_cast<LPARAM>(Num(f, 7)));
    QueryPerformanceCounter(&queued);
    // The two counter values are raw ticks, while seen and posted are milliseconds, so they cannot
    // be compared without the counter's frequency.
    return Obj()
        .Bool("ok", ok)
        .Int("seen", static_cast<long long>(seen))
        .Int("posted", static_cast<long long>(posted))
        .Int("before_qpc", before.QuadPart)
        .Int("queued_qpc", queued.QuadPart)
        .Json();
  }

  std::string Focus(const std::vector<std::string>& f) {
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    // Focus belongs to a thread's input queue, so the thread of the given window is asked;
    // GetFocus would only tell about the driver's own thread.
    DWORD tid = GetWindowThreadProcessId(Arg(f, 1), nullptr);
    if (!GetGUIThreadInfo(tid, &gui)) return Error("GetGUIThreadInfo failed");
    return Obj()
        .Bool("ok", true)
        .Int("focus", Handle(gui.hwndFocus))
        .Int("active", Handle(gui.hwndActive))
        .Int("capture", Handle(gui.hwndCapture))
        .Json();
  }

  // gone HWND TIMEOUT_MS: waits until the window no longer exists.
  std::string Gone(const std::vector<std::string>& f) {
    HWND h = Arg(f, 1);
    DWORD deadline = GetTickCount() + static_cast<DWORD>(Num(f, 2));
    // Looks before checking the time, so a window that is already gone succeeds even with a
    // timeout of 0.
    while (IsWindow(h)) {
      if (static_cast<LONG>(GetTickCount() - deadline) >= 0) return Error("still there");
      Sleep(50);
    }
    return Obj().Bool("ok", true).Json();
  }

  // Asks the hook inside the thread of `via`; `via` must be a window of that
  // thread that takes posted messages.
  bool Query(HWND via, int kind, HWND target, UINT arg, DWORD timeoutMs, std::string* error) {
    // The request goes out in shared_ and the result comes back there, valid until the next Query.
    // On false, *error holds the reason and the result fields must not be used.
    if (!shared_ || !event_ || !hookProc_) {
      *error = "hook not available";
      return false;
    }
    DWORD tid = GetWindowThreadProcessId(via, nullptr);
    if (!tid) {
      *error = "no such window";
      return false;
    }
    // Each thread gets one hook, installed on first use and then kept; without this lookup every
    // query would add another one. A failed install is not remembered, so the next query tries
    // again.
    if (!hooks_.count(tid)) {
      HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, hookProc_, hookModule_, tid);
      if (!hook) {
        *error = "SetWindowsHookExW failed";
        return false;
      }
      hooks_[tid] = hook;
    }
    // An answer that came after an earlier query had timed out may have left the event set. The
    // request must be complete before the post, because the other thread can take the message at
    // once.
    ResetEvent(event_);
    shared_->seq = ++seq_;
    shared_->kind = kind;
    shared_->target = static_cast<UINT64>(reinterpret_cast<UINT_PTR>(target));
    shared_->arg = arg;
    // Posted and not sent, because a WH_GETMESSAGE hook sees messages as the thread takes them
    // from its queue, which sent messages bypass.
    if (!PostMessageW(via, queryMessage_, GetCurrentProcessId(), 0)) {
      *error = "PostMessageW failed";
      return false;
    }
    DWORD deadline = GetTickCount() + timeoutMs;
    for (;;) {
      // Once the deadline has passed, the subtraction wraps to a huge unsigned value, so it is
      // tested as signed before it serves as a wait time; 0xFFFFFFFF would mean waiting forever.
      DWORD left = deadline - GetTickCount();
      if (static_cast<LONG>(left) <= 0 || WaitForSingleObject(event_, left) != WAIT_OBJECT_0) {
        *error = "no answer from the hook";
        return false;
      }
      // The event alone does not prove that this query was answered. If query 7 timed out and its
      // late answer wakes the wait for query 8, the numbers differ and the loop waits on for the
      // time left.
      if (shared_->answeredSeq == seq_) break;
    }
    // Here the exchange itself worked, but the hook side reported that it could not fulfil the
    // request.
    if (!shared_->ok) {
      *error = "query failed inside the program";
      return false;
    }
    return true;
  }

  // The owning top-level window carries the query for a child.
  static HWND Carrier(HWND h) {
    // For an invalid handle GetAncestor returns null; h is then passed on as it is, and Query
    // answers "no such window".
    HWND root = GetAncestor(h, GA_ROOT);
    return root ? root : h;
  }

  std::string Sync(const std::vector<std::string>& f) {
    std::string error;
    HWND h = Arg(f, 1);
    // Nothing is read from shared_ afterwards: the point is the answer itself, which shows that
    // the window's thread is taking messages from its queue.
    if (!Query(Carrier(h), bench::kQueryPing, h, 0, static_cast<DWORD>(Num(f, 2, 5000)), &error))
      return Error(error);
    return Obj().Bool("ok", true).Json();
  }

  std::string Font(const std::vector<std::string>& f) {
    std::string error;
    HWND h = Arg(f, 1);
    if (!Query(Carrier(h), bench::kQueryFont, h, 0, 5000, &error)) return Error(error);
    Obj o;
    o.Bool("ok", true).Bool("has_font", shared_->hasFont).Int("handle", shared_->result);
    // The font fields are written only when there is a font, so a test has to look at has_font
    // first. The reference points straight into shared_, so no other Query may come before the
    // last field is read. A negative height means character height, a positive one cell height.
    if (shared_->hasFont) {
      const LOGFONTW& lf = shared_->font;
      o.Str("face", std::wstring(lf.lfFaceName))
          .Int("height", lf.lfHeight)
          .Int("width", lf.lfWidth)
          .Int("escapement", lf.lfEscapement)
          .Int("orientation", lf.lfOrientation)
          .Int("weight", lf.lfWeight)
          .Bool("italic", lf.lfItalic)
          .Bool("underline", lf.lfUnderline)
          .Bool("strikeout", lf.lfStrikeOut)
          .Int("charset", lf.lfCharSet)
          .Int("out_precision", lf.lfOutPrecision)
          .Int("clip_precision", lf.lfClipPrecision)
          .Int("quality", lf.lfQuality)
          .Int("pitch_and_family", lf.lfPitchAndFamily);
    }
    return o.Json();
  }

  // A COLORREF keeps red in its lowest byte, so 0x00030201 gives [1,2,3].
  static std::string Colour(COLORREF c) {
    return List(
        {std::to_string(GetRValue(c)), std::to_string(GetGValue(c)), std::to_string(GetBValue(c))});
  }

  // Describes the brush left by the last Query, so it may be called only when hasBrush is set; the
  // callers write null otherwise.
  std::string BrushJson() const {
    return Obj()
        .Int("style", static_cast<long long>(shared_->brush.lbStyle))
        .Add("colour", Colour(shared_->brush.lbColor))
        .Json();
  }

  // ctlcolor HWND MSG: the parent's colour answer for this control.
  std::string CtlColor(const std::vector<std::string>& f) {
    std::string error;
    HWND h = Arg(f, 1);
    if (!Query(Carrier(h), bench::kQueryCtlColor, h, static_cast<UINT>(Num(f, 2)), 5000, &error))
      return Error(error);
    // These fields have the same names and form as those of refdefproc for a colour message, so a
    // test can compare the two answers key by key.
    return Obj()
        .Bool("ok", true)
        .Int("result", shared_->result)
        .Add("text", Colour(shared_->textColor))
        .Add("background", Colour(shared_->bkColor))
        .Int("bk_mode", shared_->bkMode)
        .Add("brush", shared_->hasBrush ? BrushJson() : "null")
        .Json();
  }

  std::string ClassBrush(const std::vector<std::string>& f) {
    std::string error;
    HWND h = Arg(f, 1);
    if (!Query(Carrier(h), bench::kQueryClassBrush, h, 0, 5000, &error)) return Error(error);
    return Obj()
        .Bool("ok", true)
        .Int("handle", shared_->result)
        .Add("brush", shared_->hasBrush ? BrushJson() : "null")
        .Json();
  }

  // icon HWND [class]: which standard icon a static shows, or the class icon.
  std::string Icon(const std::vector<std::string>& f) {
    std::string error;
    HWND h = Arg(f, 1);
    // Only the exact word "class" asks for the class icon; a missing or different field means the
    // icon of the static.
    UINT which = f.size() > 2 && f[2] == "class" ? 1 : 0;
    if (!Query(Carrier(h), bench::kQueryIcon, h, which, 5000, &error)) return Error(error);
    return Obj().Bool("ok", true).Str("icon", std::wstring(shared_->name)).Json();
  }

  // dropped HWND: the rectangle of a combo box with its list opened.
  std::string Dropped(const std::vector<std::string>& f) {
    std::string error;
    HWND h = Arg(f, 1);
    if (!Query(Carrier(h), bench::kQueryDroppedRect, h, 0, 5000, &error)) return Error(error);
    return Obj().Bool("ok", true).Add("rect", RectJson(shared_->rect)).Json();
  }

  // refcontrol CLASS STYLE W H [FONT_HEIGHT FONT_WEIGHT]: makes the control
  // in a hidden window of our own and tells what the platform made of it
  // (final style, client size, dropped rectangle), so a test can compare a
  // program's control with the one its creation arguments should give.
  std::string RefControl(const std::vector<std::string>& f) {
    // Gives a child control the parent it needs. The window lacks WS_VISIBLE, so the answer says
    // visible false even for a control created with that style.
    HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr,
                                  nullptr, nullptr);
    std::wstring cls = Str(f, 1);
    // For a child window the menu argument is the control id, here 1.
    HWND h = CreateWindowExW(0, cls.c_str(), L"", static_cast<DWORD>(Num(f, 2)), 0, 0,
                             static_cast<int>(Num(f, 3)), static_cast<int>(Num(f, 4)), parent,
                             reinterpret_cast<HMENU>(1), nullptr, nullptr);
    if (!h) {
      DestroyWindow(parent);
      return Error("CreateWindowExW failed");
    }
    HFONT font = nullptr;
    // With no height, or a height of 0, WM_SETFONT is not sent and the control keeps the font it
    // was created with. The weight defaults to 400, which is normal.
    if (Num(f, 5)) {
      font = CreateFontW(static_cast<int>(Num(f, 5)), 0, 0, 0, static_cast<int>(Num(f, 6, 400)),
                         FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, L"Segoe UI");
      SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    // Taken after the font is set, because a combo box adapts its height to its font.
    Obj o = WindowInfo(h);
    RECT dropped{};
    // For other classes no dropped rectangle is asked for, and the answer holds [0,0,0,0]. The
    // combo box reports screen coordinates, which are then made relative to the parent, like rect.
    if (_wcsicmp(cls.c_str(), L"COMBOBOX") == 0) {
      SendMessageW(h, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
      MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&dropped), 2);
    }
    o.Add("dropped", RectJson(dropped)).Bool("ok", true);
    // This destroys the control as well. The font goes last, since it must not be deleted while a
    // control still uses it.
    DestroyWindow(parent);
    if (font) DeleteObject(font);
    return o.Json();
  }

  // refdefproc MSG WPARAM LPARAM [TITLE]: what DefWindowProcW answers for the
  // message in a plain window of our own (same title), so a test can tell a
  // program's default answer from its own. For WM_CTLCOLOR* the driver uses a
  // DC and a button of that window, with odd colours first like the hook.
  std::string RefDefProc(const std::vector<std::string>& f) {
    // Runs on the first call only, since registering the same class name again in this process
    // would fail. The result is kept, so after a failure every later call answers with the error
    // too.
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = DefWindowProcW;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"QuirnBenchReference";
      return RegisterClassW(&wc) != 0;
    }();
    if (!registered) return Error("RegisterClassW failed");
    std::wstring title = Str(f, 4);
    HWND parent = CreateWindowExW(0, L"QuirnBenchReference", title.c_str(), WS_OVERLAPPEDWINDOW, 0,
                                  0, 800, 560, nullptr, nullptr, nullptr, nullptr);
    if (!parent) return Error("CreateWindowExW failed");
    HWND child = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD, 0, 0, 80, 30, parent,
                                 reinterpret_cast<HMENU>(1), nullptr, nullptr);
    UINT msg = static_cast<UINT>(Num(f, 1));
    WPARAM wp = static_cast<WPARAM>(Num(f, 2));
    LPARAM lp = static_cast<LPARAM>(Num(f, 3));
    // The seven WM_CTLCOLOR messages have consecutive numbers, so two bounds cover them.
    const bool colour = msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC;
    HDC dc = nullptr;
    if (colour) {
      dc = GetDC(child);
      // Unusual colours make a change visible: if text comes back as [1,2,3], DefWindowProcW left
      // it alone. For these messages the WPARAM is the DC and the LPARAM the control, so the
      // values from the command are replaced.
      SetTextColor(dc, RGB(1, 2, 3));
      SetBkColor(dc, RGB(4, 5, 6));
      wp = reinterpret_cast<WPARAM>(dc);
      lp = reinterpret_cast<LPARAM>(child);
    }
    LRESULT r = DefWindowProcW(parent, msg, wp, lp);
    Obj o;
    o.Bool("ok", true).Int("result", static_cast<long long>(r));
    if (colour) {
      LOGBRUSH lb{};
      // GetObjectW returns the number of bytes it filled in, so only a full LOGBRUSH counts as a
      // brush. Anything else is reported as null.
      bool brush = r && GetObjectW(reinterpret_cast<HBRUSH>(r), sizeof lb, &lb) == sizeof lb;
      o.Add("text", Colour(GetTextColor(dc)))
          .Add("background", Colour(GetBkColor(dc)))
          .Int("bk_mode", GetBkMode(dc))
          .Add("brush", brush ? Obj()
                                    .Int("style", static_cast<long long>(lb.lbStyle))
                                    .Add("colour", Colour(lb.lbColor))
                                    .Json()
                              : "null");
      ReleaseDC(child, dc);
    }
    DestroyWindow(parent);
    return o.Json();
  }

  // Wine 8 answers GetProcessHandleCount with 0; the system's handle list
  // (SystemHandleInformation) has the handles of every process.
  static long long HandlesFromSystemList(DWORD pid) {
    // Has to match the system's record field by field, since its size sets the step through the
    // list: 24 bytes in a 64-bit build.
    struct Entry {  // SYSTEM_HANDLE_ENTRY
      ULONG pid;
      UCHAR type;
      UCHAR flags;
      USHORT handle;
      PVOID object;
      ACCESS_MASK access;
    };
    using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    // ntdll is loaded in every Windows process, so its module handle is enough and nothing has to
    // be freed.
    auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) return -1;
    std::vector<unsigned char> buf(1 << 16);
    for (;;) {
      ULONG len = 0;
      // The size needed is not known beforehand, so the buffer starts at 65536 bytes and doubles
      // until the list fits. Any other failure returns -1.
      const LONG status = query(16, buf.data(), static_cast<ULONG>(buf.size()), &len);
      if (status == static_cast<LONG>(0xC0000004)) {  // STATUS_INFO_LENGTH_MISMATCH
        buf.resize(buf.size() * 2);
        continue;
      }
      if (status != 0) return -1;
      break;
    }
    const ULONG count = *reinterpret_cast<const ULONG*>(buf.data());
    // The count takes 32 bits, but the entries are aligned for pointers, so in a 64-bit build they
    // begin at byte 8 and not at 4.
    const auto* entries = reinterpret_cast<const Entry*>(buf.data() + sizeof(ULONG_PTR));
    long long mine = 0;
    for (ULONG i = 0; i < count; ++i) mine += entries[i].pid == pid;
    return mine;
  }

  // A thread snapshot covers the whole system whatever process id is passed, so the owner is
  // compared for each entry. -1 means that no snapshot could be taken.
  static long long ThreadsOf(DWORD pid) {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    long long n = 0;
    for (BOOL more = Thread32First(snap, &entry); more; more = Thread32Next(snap, &entry))
      n += entry.th32OwnerProcessID == pid;
    CloseHandle(snap);
    return n;
  }

  // Every window of the process, top-level or child: the USER objects that
  // a test can see when GetGuiResources is not available.
  static long long WindowsOf(DWORD pid) {
    long long n = 0;
    for (HWND top : TopLevels()) {
      DWORD owner = 0;
      GetWindowThreadProcessId(top, &owner);
      if (owner != pid) continue;
      ++n;
      // Visits descendants at any depth and adds them to the same n that counts the top-level
      // windows.
      EnumChildWindows(
          top,
          [](HWND, LPARAM lp) -> BOOL {
            ++*reinterpret_cast<long long*>(lp);
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&n));
    }
    return n;
  }

  // resources PID [HWND]: handle, thread, GDI and USER object counts of a
  // process. Where the platform has no count of its own (Wine 8), the
  // fallback is named in *_source; HWND (a window of the process) lets the
  // hook count GDI objects inside it.
  std::string Resources(const std::vector<std::string>& f) {
    const DWORD pid = static_cast<DWORD>(Num(f, 1));
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
    if (!process) return Error("OpenProcess failed");
    Obj o;
    o.Bool("ok", true);
    DWORD handles = 0;
    // A count of 0 is handled like a failed call, so both lead to the fallback.
    if (GetProcessHandleCount(process, &handles) && handles) {
      o.Int("handles", handles).Str("handles_source", "GetProcessHandleCount");
    } else {
      o.Int("handles", HandlesFromSystemList(pid)).Str("handles_source", "system handle list");
    }
    o.Int("threads", ThreadsOf(pid));
    // GetGuiResources returns 0 for failure and also for a process with no such objects, so the
    // last error, cleared beforehand, tells them apart. Only ERROR_CALL_NOT_IMPLEMENTED leads to
    // the fallback; otherwise a 0 is reported as a real count.
    SetLastError(0);
    const DWORD gdi = GetGuiResources(process, GR_GDIOBJECTS);
    const bool guiResources = gdi || GetLastError() != ERROR_CALL_NOT_IMPLEMENTED;
    if (guiResources) {
      o.Int("gdi", gdi).Str("gdi_source", "GetGuiResources");
      o.Int("user", GetGuiResources(process, GR_USEROBJECTS)).Str("user_source", "GetGuiResources");
    } else {
      std::string error;
      HWND via = Arg(f, 2);
      // Without a window, or when the query fails, gdi is -1 and gdi_source holds the reason in
      // place of a source.
      if (via && Query(Carrier(via), bench::kQueryGdiObjects, via, 0, 5000, &error))
        o.Int("gdi", shared_->result).Str("gdi_source", "GDI handle table");
      else
        o.Int("gdi", -1).Str("gdi_source", via ? error : "no window given");
      o.Int("user", WindowsOf(pid)).Str("user_source", "windows");
    }
    CloseHandle(process);
    return o.Json();
  }

  // The class has no destructor: these handles and the installed hooks last until the driver's
  // process ends and the system releases them.
  HANDLE mapping_ = nullptr;
  bench::Shared* shared_ = nullptr;
  HANDLE event_ = nullptr;
  UINT queryMessage_ = 0;
  HMODULE hookModule_ = nullptr;
  HOOKPROC hookProc_ = nullptr;
  // Keyed by thread id, not by window, since all windows of a thread share one hook.
  std::map<DWORD, HHOOK> hooks_;
  // Number of the latest query. The first one is 1, so the zero in a fresh mapping never passes
  // for its answer.
  LONG seq_ = 0;
};

// Undoes the escapes while splitting, so an escaped tab stays inside its field and only a raw one
// separates. There is always at least one field, and a trailing tab adds an empty one.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\t') {
      fields.emplace_back();
    } else if (c == '\\' && i + 1 < line.size()) {
      // An unlisted escape yields the character itself, which is how a doubled backslash becomes
      // one. A single backslash at the end of the line is kept.
      char n = line[++i];
      fields.back() += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

bool ReadLine(HANDLE in, std::string* line) {
  // Holds what was read beyond the first newline. If one read brings two commands, the second is
  // served from here by the next call, before another ReadFile could block. Being static, it suits
  // a single input handle.
  static std::string pending;
  for (;;) {
    size_t nl = pending.find('\n');
    if (nl != std::string::npos) {
      *line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      if (!line->empty() && line->back() == '\r') line->pop_back();
      return true;
    }
    char buf[4096];
    DWORD got = 0;
    // At the end of input, text without a newline is not returned, so every command has to end
    // with one.
    if (!ReadFile(in, buf, sizeof buf, &got, nullptr) || got == 0) return false;
    pending.append(buf, got);
  }
}

void WriteLine(HANDLE out, const std::string& s) {
  // The newline marks the end of the answer; line breaks inside strings were escaped by Quote, so
  // one answer stays one line.
  std::string line = s + "\n";
  DWORD written = 0;
  WriteFile(out, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  FlushFileBuffers(out);
}

}  // namespace

int wmain() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  // Built before the ready line is written, so the mapping, the event and the hook library have
  // been set up, or have failed, before a test sends its first command.
  Driver driver;
  WriteLine(out, Obj().Bool("ok", true).Str("ready", "bench driver").Json());
  std::string line;
  while (ReadLine(in, &line)) {
    // Neither quit nor an empty line gets an answer, so a test must not wait for one.
    if (line == "quit") break;
    if (line.empty()) continue;
    WriteLine(out, driver.Run(Split(line)));
  }
  return 0;
}
