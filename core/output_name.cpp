#include "output_name.h"

#include <vector>

#include "transposition.h"

namespace {

// One part of a path: the root name ("C:"), the root directory or an element.
struct PathPart {
  size_t begin;
  size_t end;  // one past the last character
  bool isElement;
};

wchar_t FoldAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? c - L'A' + L'a' : c; }

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

size_t SkipSeparators(const std::wstring& text, size_t i) {
  while (i < text.size() && IsSeparator(text[i])) ++i;
  return i;
}

// Splits Windows path syntax the same way on every system: "\" and "/" alike,
// a drive root name, a root directory, no server or share names.
std::vector<PathPart> SplitPath(const std::wstring& text) {
  std::vector<PathPart> parts;
  const size_t n = text.size();
  size_t i = 0;
  if (n > 0 && IsSeparator(text[0])) {
    parts.push_back({0, 1, false});
    i = SkipSeparators(text, 1);
  } else if (n >= 2 && text[1] == L':') {
    parts.push_back({0, 2, false});
    i = 2;
    if (n > 2 && IsSeparator(text[2])) {
      parts.push_back({2, 3, false});
      i = SkipSeparators(text, 3);
    }
  }
  while (i < n) {
    const size_t begin = i;
    while (i < n && !IsSeparator(text[i])) ++i;
    parts.push_back({begin, i, true});
    if (i < n) {
      i = SkipSeparators(text, i);
      if (i == n) parts.push_back({n, n, true});  // trailing separators
    }
  }
  return parts;
}

std::wstring StemOf(const std::wstring& name) {
  const size_t dot = name.rfind(L'.');
  if (dot == std::wstring::npos || dot == 0 || name == L"..") return name;
  return name.substr(0, dot);
}

}  // namespace

std::wstring MakeOutputName(const std::wstring& inputPath, int32_t shift) {
  if (inputPath.empty()) return L"output_pitch_+0.mp4";
  const std::vector<PathPart> parts = SplitPath(inputPath);
  bool hasElement = false;
  for (const PathPart& part : parts) hasElement = hasElement || part.isElement;

  std::wstring dir;
  std::wstring fileName;
  if (!hasElement) {
    dir = inputPath;
  } else {
    if (parts.size() >= 2) dir = inputPath.substr(0, parts[parts.size() - 2].end);
    const PathPart& last = parts.back();
    fileName = inputPath.substr(last.begin, last.end - last.begin);
  }
  if (!dir.empty() && !IsSeparator(dir.back())) dir += L'\\';
  return dir + StemOf(fileName) + L"_pitch_" + PitchLabelText(shift) + L".mp4";
}

bool SamePathText(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

std::wstring PathFieldText(const std::wstring& fieldText) {
  if (fieldText.size() <= kPathFieldChars) return fieldText;
  size_t length = kPathFieldChars;
  const wchar_t last = fieldText[length - 1];
  if (last >= 0xD800 && last <= 0xDBFF) --length;  // its second half is cut off
  return fieldText.substr(0, length);
}
