#include "converter_search.h"

#include <windows.h>

#include <vector>

namespace {

constexpr wchar_t kConverterName[] = L"ffmpeg.exe";

bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// "C:\x" or "\\server\share": a relative entry would resolve against the
// current directory.
bool IsAbsolute(const std::wstring& dir) {
  if (dir.size() >= 3 && dir[1] == L':' && (dir[2] == L'\\' || dir[2] == L'/')) return true;
  return dir.size() >= 2 && (dir[0] == L'\\' || dir[0] == L'/') &&
         (dir[1] == L'\\' || dir[1] == L'/');
}

std::wstring InDir(std::wstring dir) {
  if (!dir.empty() && dir.back() != L'\\' && dir.back() != L'/') dir += L'\\';
  return dir + kConverterName;
}

std::wstring ProgramDir() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return L"";
    if (n < buffer.size()) {
      std::wstring path(buffer.data(), n);
      const size_t slash = path.find_last_of(L"\\/");
      return slash == std::wstring::npos ? L"" : path.substr(0, slash);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::wstring SystemDir(UINT(WINAPI* get)(LPWSTR, UINT)) {
  wchar_t buffer[MAX_PATH];
  const UINT n = get(buffer, MAX_PATH);
  return (n > 0 && n < MAX_PATH) ? std::wstring(buffer, n) : L"";
}

std::vector<std::wstring> PathEntries() {
  std::vector<std::wstring> entries;
  const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (size == 0) return entries;
  std::wstring path(size, L'\0');
  path.resize(GetEnvironmentVariableW(L"PATH", &path[0], size));
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(L';', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring entry = path.substr(start, end - start);
    if (entry.size() >= 2 && entry.front() == L'"' && entry.back() == L'"')
      entry = entry.substr(1, entry.size() - 2);
    if (IsAbsolute(entry)) entries.push_back(entry);
    start = end + 1;
  }
  return entries;
}

}  // namespace

std::wstring FindConverter() {
  std::vector<std::wstring> dirs = {ProgramDir(), SystemDir(GetSystemDirectoryW),
                                    SystemDir(GetWindowsDirectoryW)};
  for (const std::wstring& entry : PathEntries()) dirs.push_back(entry);
  for (const std::wstring& dir : dirs) {
    if (dir.empty()) continue;
    std::wstring candidate = InDir(dir);  // not const: returned by move
    if (IsFile(candidate)) return candidate;
  }
  return L"";
}
