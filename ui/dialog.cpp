#include "dialog.h"

#include <windows.h>

#include <commdlg.h>

#include "handles.h"
#include "output_field.h"
#include "system_library.h"
#include "texts.h"

namespace {

static_assert(sizeof kFileFilter / sizeof kFileFilter[0] == 60, "filter is 60 units");

using OpenFileDialog = BOOL(WINAPI*)(LPOPENFILENAMEW);

}  // namespace

void Browse() {
  wchar_t file[MAX_PATH] = {};
  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = hWnd;
  ofn.lpstrFilter = kFileFilter;
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  // comdlg32 is loaded at the first browse, not at start-up; a load that
  // failed is tried again at the next.
  static OpenFileDialog openDialog;
  if (!openDialog) openDialog = SystemFunction<OpenFileDialog>(L"comdlg32.dll", "GetOpenFileNameW");
  if (!openDialog || !openDialog(&ofn)) return;  // cancelled or failed: nothing changes
  SetWindowTextW(hInput, file);
  UpdateOutput();
}
