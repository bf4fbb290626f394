// Which output names the converter can write, and the message that names the
// ones it can.
#include <gtest/gtest.h>

#include <string>

#include "ffmpeg_line.h"
#include "texts.h"

namespace {

TEST(OutputKindOf, Table) {
  const struct {
    const wchar_t* path;
    OutputKind kind;
  } cases[] = {
      {L"C:\\Video\\clip_pitch_+3.mp4", OutputKind::kVideo},
      {L"x.mkv", OutputKind::kVideo},
      {L"x.mov", OutputKind::kVideo},
      {L"x.avi", OutputKind::kVideo},
      {L"x.flv", OutputKind::kVideo},
      {L"x.wmv", OutputKind::kVideo},
      {L"x.asf", OutputKind::kVideo},
      {L"x.ts", OutputKind::kVideo},
      {L"x.mts", OutputKind::kVideo},
      {L"x.m2ts", OutputKind::kVideo},
      {L"x.mpg", OutputKind::kVideo},
      {L"x.vob", OutputKind::kVideo},
      {L"x.nut", OutputKind::kVideo},
      {L"C:\\V\\X.MP4", OutputKind::kVideo},
      {L"x.Mkv", OutputKind::kVideo},
      {L"x.mp3.mp4", OutputKind::kVideo},
      // FFmpeg takes a name that is only an extension as that container.
      {L"C:\\V\\.mp4", OutputKind::kVideo},
      {L"x.mp3", OutputKind::kSoundOnly},
      {L"C:\\Canzoni\\Brano live.MP3", OutputKind::kSoundOnly},
      {L"x.mp4.mp3", OutputKind::kSoundOnly},
      {L"x.webm", OutputKind::kUnwritable},
      {L"x.wav", OutputKind::kUnwritable},
      {L"x.ogg", OutputKind::kUnwritable},
      {L"x.m4a", OutputKind::kUnwritable},
      {L"x.3gp", OutputKind::kUnwritable},
      {L"x.m4v", OutputKind::kUnwritable},
      {L"x.mp4.webm", OutputKind::kUnwritable},
      {L"x", OutputKind::kUnwritable},
      {L"", OutputKind::kUnwritable},
      {L"x.", OutputKind::kUnwritable},
      {L"C:\\V\\NUL", OutputKind::kUnwritable},
      // The last "." of the whole path counts, as for FFmpeg.
      {L"C:\\Video.mp4\\clip", OutputKind::kUnwritable},
      {L"C:\\Video.mp4\\", OutputKind::kUnwritable},
      // Windows drops the name's trailing blanks and dots.
      {L"x.mp4 ", OutputKind::kVideo},
      {L"x.mp3. .", OutputKind::kSoundOnly},
      {L"x.webm ", OutputKind::kUnwritable},
      {L"x.mp4\\", OutputKind::kUnwritable},
      {L" .", OutputKind::kUnwritable},
      {L"x.mp", OutputKind::kUnwritable},
      {L"x.mp44", OutputKind::kUnwritable},
      {L"x.mpeg4", OutputKind::kUnwritable},
      // Only ASCII letters ignore case: a full-width "ｍｐ4" is no "mp4".
      {L"x.\uff4d\uff50\uff14", OutputKind::kUnwritable},
  };
  for (const auto& c : cases) EXPECT_EQ(OutputKindOf(c.path), c.kind) << c.path;
}

// Whether "." + extension stands in the text as a whole word.
bool Names(const std::wstring& text, const std::wstring& extension) {
  const std::wstring word = L"." + extension;
  for (size_t at = text.find(word); at != std::wstring::npos; at = text.find(word, at + 1)) {
    const size_t end = at + word.size();
    const bool before = at == 0 || text[at - 1] == L' ';
    const bool after = end == text.size() || text[end] == L',' || text[end] == L' ';
    if (before && after) return true;
  }
  return false;
}

// The message names every extension the rule lets through, and none it
// refuses, since both come from the same table of what the converter does.
TEST(OutputKindOf, MessageNamesWhatWorks) {
  const wchar_t* const extensions[] = {
      L"mp4",  L"mkv",  L"mov", L"avi", L"flv",  L"wmv", L"asf", L"ts",   L"mts", L"m2ts",
      L"mpg",  L"vob",  L"nut", L"mp3", L"webm", L"wav", L"ogg", L"m4a",  L"3gp", L"m4v",
      L"mpeg", L"flac", L"aac", L"mka", L"f4v",  L"3g2", L"mxf", L"opus", L"gif", L"oga",
  };
  const std::wstring text = kUnwritableOutputText;
  for (const wchar_t* e : extensions) {
    const bool works = OutputKindOf(std::wstring(L"x.") + e) != OutputKind::kUnwritable;
    EXPECT_EQ(Names(text, e), works) << e;
  }
}

}  // namespace
