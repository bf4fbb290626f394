// Stands in for the converter: writes the raw command line it was started
// with and the arguments its C runtime made of it to the file named by
// QB_ARGV_FILE, each as UTF-16LE followed by one U+0000.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  const wchar_t* path = _wgetenv(L"QB_ARGV_FILE");
  if (path == nullptr) return 2;
  FILE* f = _wfopen(path, L"wb");
  if (f == nullptr) return 3;
  const wchar_t nul = 0;
  const wchar_t* raw = GetCommandLineW();
  std::fwrite(raw, sizeof(wchar_t), std::wcslen(raw), f);
  std::fwrite(&nul, sizeof nul, 1, f);
  for (int i = 0; i < argc; ++i) {
    std::fwrite(argv[i], sizeof(wchar_t), std::wcslen(argv[i]), f);
    std::fwrite(&nul, sizeof nul, 1, f);
  }
  return std::fclose(f) == 0 ? 0 : 4;
}
