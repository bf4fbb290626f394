// Shared between the driver and the hook DLL it plants in the program under
// test: the request travels through a named mapping, the answer comes back the
// same way, and a named event says it is there.
#pragma once
#include <windows.h>

namespace bench {

// Posted to a window of the hooked thread; wParam carries the driver's process
// id, which names the mapping and the event.
constexpr wchar_t kQueryMessageName[] = L"QuirnBench.Query";

enum QueryKind : int {
  kQueryPing = 1,         // nothing; proves earlier posted messages were taken
  kQueryFont = 2,         // WM_GETFONT of target, then GetObjectW
  kQueryCtlColor = 3,     // send arg (a WM_CTLCOLOR* message) for target to its parent
  kQueryClassBrush = 4,   // class background brush of target
  kQueryIcon = 5,         // icon of target (arg 0: STM_GETICON, 1: class icon)
  kQueryDroppedRect = 6,  // CB_GETDROPPEDCONTROLRECT of target, in its parent's client
  kQueryGdiObjects = 7,   // GDI objects of the program, in result (-1: cannot tell)
};

struct Shared {
  // Request, written by the driver.
  LONG seq;
  int kind;
  UINT64 target;
  UINT arg;
  // Answer, written by the hook.
  LONG answeredSeq;
  int ok;
  int hasFont;  // the control had a font (WM_GETFONT not null)
  LOGFONTW font;
  COLORREF textColor;
  COLORREF bkColor;
  int bkMode;
  int hasBrush;
  LOGBRUSH brush;
  INT64 result;
  RECT rect;
  wchar_t name[32];
};

inline void SharedNames(DWORD pid, wchar_t* mapping, wchar_t* event, size_t n) {
  _snwprintf(mapping, n, L"Local\\QuirnBench.Map.%lu", static_cast<unsigned long>(pid));
  _snwprintf(event, n, L"Local\\QuirnBench.Done.%lu", static_cast<unsigned long>(pid));
  mapping[n - 1] = 0;
  event[n - 1] = 0;
}

}  // namespace bench
