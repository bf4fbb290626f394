// Runs inside the program under test as a WH_GETMESSAGE hook: some questions
// (a control's font, the colour answers, GDI objects) can only be answered
// from the program's own thread, because GDI handles and WM_GETFONT do not
// cross processes under Wine.
#include <windows.h>

#include <cwchar>

#include "../protocol.h"

namespace {

UINT QueryMessage() {
  static const UINT msg = RegisterWindowMessageW(bench::kQueryMessageName);
  return msg;
}

void Describe(HICON icon, wchar_t* out, size_t n) {
  struct Known {
    LPCWSTR id;
    const wchar_t* name;
  };
  static const Known known[] = {
      {IDI_HAND, L"hand"},
      {IDI_QUESTION, L"question"},
      {IDI_EXCLAMATION, L"exclamation"},
      {IDI_ASTERISK, L"asterisk"},
      {IDI_APPLICATION, L"application"},
      {IDI_WINLOGO, L"winlogo"},
  };
  if (!icon) {
    wcsncpy(out, L"none", n);
    return;
  }
  for (const Known& k : known) {
    if (LoadIconW(nullptr, k.id) == icon) {
      wcsncpy(out, k.name, n);
      return;
    }
  }
  wcsncpy(out, L"other", n);
}

// GetGuiResources where it works; Wine 8 has it as a stub, but keeps a GDI
// handle table of the process's own, named in the PEB as on Windows, whose
// used entries are the process's objects (the stock ones left out).
INT64 GdiObjects() {
  SetLastError(0);
  const DWORD n = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (n || GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) return n;
  struct Entry {  // GDI_HANDLE_ENTRY
    UINT64 object;
    ULONG owner;
    USHORT unique;  // low 7 bits type, bit 7 stock, high byte generation
    UCHAR type;
    UCHAR flags;
    UINT64 user;
  };
  static_assert(sizeof(Entry) == 24, "GDI_HANDLE_ENTRY layout");
  // PEB -> GdiSharedHandleTable.
#ifdef _WIN64
  constexpr size_t kTableInPeb = 0xF8;
#else
  constexpr size_t kTableInPeb = 0x94;
#endif
  struct BasicInformation {  // PROCESS_BASIC_INFORMATION
    LONG_PTR exitStatus;
    const unsigned char* peb;
    ULONG_PTR affinity;
    LONG_PTR priority;
    ULONG_PTR pid;
    ULONG_PTR parentPid;
  } basic{};
  using Query = LONG(WINAPI*)(HANDLE, int, PVOID, ULONG, PULONG);
  auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
  if (!query || query(GetCurrentProcess(), 0, &basic, sizeof basic, nullptr) != 0 || !basic.peb)
    return -1;
  const unsigned char* peb = basic.peb;
  const auto* table = *reinterpret_cast<const Entry* const*>(peb + kTableInPeb);
  if (!table) return -1;
  INT64 count = 0;
  for (size_t i = 0; i < 0x10000; ++i)
    if (table[i].type && !(table[i].unique & 0x80)) ++count;
  return count;
}

void Answer(bench::Shared* s) {
  HWND target = reinterpret_cast<HWND>(static_cast<UINT_PTR>(s->target));
  s->ok = 1;
  s->hasFont = 0;
  s->hasBrush = 0;
  s->name[0] = 0;
  switch (s->kind) {
    case bench::kQueryPing: break;
    case bench::kQueryFont: {
      HFONT font = reinterpret_cast<HFONT>(SendMessageW(target, WM_GETFONT, 0, 0));
      s->result = static_cast<INT64>(reinterpret_cast<INT_PTR>(font));
      if (font) {
        s->hasFont = 1;
        if (GetObjectW(font, sizeof(LOGFONTW), &s->font) != sizeof(LOGFONTW)) s->ok = 0;
      }
      break;
    }
    case bench::kQueryCtlColor: {
      HDC dc = GetDC(target);
      // Odd colours first, so an answer that sets nothing shows up.
      SetTextColor(dc, RGB(1, 2, 3));
      SetBkColor(dc, RGB(4, 5, 6));
      LRESULT r = SendMessageW(GetParent(target), s->arg, reinterpret_cast<WPARAM>(dc),
                               reinterpret_cast<LPARAM>(target));
      s->result = static_cast<INT64>(r);
      s->textColor = GetTextColor(dc);
      s->bkColor = GetBkColor(dc);
      s->bkMode = GetBkMode(dc);
      if (r && GetObjectW(reinterpret_cast<HBRUSH>(r), sizeof(LOGBRUSH), &s->brush) ==
                   sizeof(LOGBRUSH)) {
        s->hasBrush = 1;
      }
      ReleaseDC(target, dc);
      break;
    }
    case bench::kQueryClassBrush: {
      HBRUSH brush = reinterpret_cast<HBRUSH>(GetClassLongPtrW(target, GCLP_HBRBACKGROUND));
      s->result = static_cast<INT64>(reinterpret_cast<INT_PTR>(brush));
      if (brush && GetObjectW(brush, sizeof(LOGBRUSH), &s->brush) == sizeof(LOGBRUSH)) {
        s->hasBrush = 1;
      }
      break;
    }
    case bench::kQueryIcon: {
      HICON icon = s->arg == 0 ? reinterpret_cast<HICON>(SendMessageW(target, STM_GETICON, 0, 0))
                               : reinterpret_cast<HICON>(GetClassLongPtrW(target, GCLP_HICON));
      Describe(icon, s->name, sizeof(s->name) / sizeof(s->name[0]));
      break;
    }
    case bench::kQueryDroppedRect: {
      // Its pointer argument does not cross processes.
      RECT r{};
      SendMessageW(target, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&r));
      MapWindowPoints(HWND_DESKTOP, GetParent(target), reinterpret_cast<POINT*>(&r), 2);
      s->rect = r;
      break;
    }
    case bench::kQueryGdiObjects: s->result = GdiObjects(); break;
    default: s->ok = 0; break;
  }
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK
    BenchGetMsgProc(int code, WPARAM wParam, LPARAM lParam) {
  MSG* msg = reinterpret_cast<MSG*>(lParam);
  if (code == HC_ACTION && wParam == PM_REMOVE && msg->message == QueryMessage()) {
    wchar_t mappingName[64];
    wchar_t eventName[64];
    bench::SharedNames(static_cast<DWORD>(msg->wParam), mappingName, eventName, 64);
    HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, mappingName);
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, eventName);
    if (mapping && event) {
      auto* s = static_cast<bench::Shared*>(
          MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(bench::Shared)));
      if (s) {
        Answer(s);
        s->answeredSeq = s->seq;
        UnmapViewOfFile(s);
        SetEvent(event);
      }
    }
    if (mapping) CloseHandle(mapping);
    if (event) CloseHandle(event);
    // The program itself never sees the query.
    msg->message = WM_NULL;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
