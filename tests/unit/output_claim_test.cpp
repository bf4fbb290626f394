// The claim's path rules, which only Windows' own file calls have: the
// colon that names an NTFS stream of another file.
#include "output_claim.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NamesAlternateStream, AColonPastTheDrive) {
  const struct {
    const wchar_t* path;
    bool stream;
  } cases[] = {
      {L"C:\\Video\\Live take 2.mp4", false},
      {L"C:\\Video\\Live: take 2.mp4", true},
      {L"C:\\Video\\Canzone: live.mp4", true},
      {L"C:\\Video\\a.mp4:", true},
      {L"C:\\Video\\a.mp4::$DATA", true},
      {L"C:", false},
      {L"c:\\x", false},
      {L"\\\\?\\C:\\"
       L"long\\a.mp4",
       false},
      {L"\\\\?\\C:\\"
       L"long\\a:b.mp4",
       true},
      {L"\\\\?\\UNC\\srv\\share\\a.mp4", false},
      {L"\\\\?\\UNC\\srv\\share\\a:b.mp4", true},
      {L"\\\\server\\share\\a.mp4", false},
      {L"\\\\server\\share\\C:a.mp4", true},  // a drive only at the start
      {L"C:\\D:\\a.mp4", true},
      {L"1:\\a.mp4", true},  // no drive letter
      {L"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NamesAlternateStream(c.path), c.stream)
        << testing::PrintToString(std::wstring(c.path));
}

}  // namespace
