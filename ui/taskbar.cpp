#include "taskbar.h"

#include <shobjidl.h>

#include "handles.h"
#include "system_library.h"

namespace {

using InitializeCom = HRESULT(WINAPI*)(LPVOID, DWORD);
using CreateInstance = HRESULT(WINAPI*)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*);

bool buttonCreated;
// Made at the first progress after the button exists, so that a run without
// a conversion never loads COM; once it fails, not tried again until the
// button is made anew.
ITaskbarList3* taskbar;
bool taskbarFailed;
int shownPercent = -1;  // what the button shows; -1: no progress

ITaskbarList3* Taskbar() {
  if (!buttonCreated || taskbarFailed) return nullptr;
  if (taskbar) return taskbar;
  static InitializeCom initialize;
  static CreateInstance create;
  if (!initialize) initialize = SystemFunction<InitializeCom>(L"ole32.dll", "CoInitializeEx");
  if (!create) create = SystemFunction<CreateInstance>(L"ole32.dll", "CoCreateInstance");
  if (!initialize || !create) return nullptr;
  // Once for the thread, never undone: the file dialog uses COM on this
  // thread too.
  static const HRESULT initialized = initialize(nullptr, COINIT_APARTMENTTHREADED);
  (void)initialized;  // S_FALSE or a mode already set: COM is usable either way
  void* made = nullptr;
  if (FAILED(create(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3, &made)) ||
      !made) {
    taskbarFailed = true;
    return nullptr;
  }
  taskbar = static_cast<ITaskbarList3*>(made);
  if (FAILED(taskbar->HrInit())) {
    taskbar->Release();
    taskbar = nullptr;
    taskbarFailed = true;
  }
  return taskbar;
}

}  // namespace

bool IsTaskbarButtonCreated(UINT message) {
  static const UINT buttonCreatedMessage = RegisterWindowMessageW(L"TaskbarButtonCreated");
  return message != 0 && message == buttonCreatedMessage;
}

void OnTaskbarButtonCreated() {
  // A new button (Explorer restarted) wants a new list and the progress again.
  if (taskbar) taskbar->Release();
  taskbar = nullptr;
  taskbarFailed = false;
  buttonCreated = true;
  const int percent = shownPercent;
  shownPercent = -1;
  if (percent >= 0) TaskbarShowProgress(percent);
}

void TaskbarShowProgress(int percent) {
  if (percent == shownPercent) return;
  ITaskbarList3* list = Taskbar();
  if (!list) return;
  if (shownPercent < 0) list->SetProgressState(hWnd, TBPF_NORMAL);
  list->SetProgressValue(hWnd, static_cast<ULONGLONG>(percent), 100);
  shownPercent = percent;
}

void TaskbarClearProgress() {
  if (shownPercent < 0) return;
  shownPercent = -1;
  if (taskbar) taskbar->SetProgressState(hWnd, TBPF_NOPROGRESS);
}
