#include "output_kind.h"

namespace {

// The extensions whose container the shipped converter writes with the
// line's H.264 and MP3 (each is converted in its tests). Left out, since
// their containers refuse one of the two: .webm, .ogg, .wav, .m4a, .m4v,
// .3gp and the other sound-only and picture-only formats.
constexpr const wchar_t* kVideoExtensions[] = {
    L"mp4", L"mov", L"mkv",  L"avi", L"flv", L"wmv", L"asf",
    L"ts",  L"mts", L"m2ts", L"mpg", L"vob", L"nut",
};
constexpr wchar_t kSoundExtension[] = L"mp3";

wchar_t AsciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; }

bool SameAsciiText(const std::wstring& a, const wchar_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != L'\0'; ++i)
    if (AsciiLower(a[i]) != b[i]) return false;
  return i == a.size() && b[i] == L'\0';
}

}  // namespace

OutputKind OutputKindOf(const std::wstring& outputPath) {
  // Windows drops a name's trailing blanks and dots, so the converter is
  // given the name without them.
  const size_t kept = outputPath.find_last_not_of(L" .");
  const std::wstring path = outputPath.substr(0, kept == std::wstring::npos ? 0 : kept + 1);
  // FFmpeg looks for the last "." in the whole path, not in its file name:
  // "C:\a.mp4\b" has the extension "mp4\b", which no container has.
  const size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos) return OutputKind::kUnwritable;
  const std::wstring extension = path.substr(dot + 1);
  if (SameAsciiText(extension, kSoundExtension)) return OutputKind::kSoundOnly;
  for (const wchar_t* video : kVideoExtensions)
    if (SameAsciiText(extension, video)) return OutputKind::kVideo;
  return OutputKind::kUnwritable;
}
