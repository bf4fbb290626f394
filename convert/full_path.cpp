#include "full_path.h"

#include <windows.h>

namespace {

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
  return text.compare(0, wcslen(prefix), prefix) == 0;
}

}  // namespace

std::wstring FullPathOf(const std::wstring& text) {
  const DWORD size = GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
  if (size == 0) return L"";
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(text.c_str(), size, &full[0], nullptr);
  if (length == 0 || length >= size) return L"";
  full.resize(length);
  return full;
}

std::wstring LongFormOf(const std::wstring& full) {
  if (full.size() < MAX_PATH || StartsWith(full, L"\\\\?\\")) return full;
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}
