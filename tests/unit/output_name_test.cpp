/*
 * Table-driven tests of how an output file's name is built from an input path and a pitch shift,
 * how two paths are compared as text, and how a path field's text is cut to length.
 * MakeOutputName, SamePathText and PathFieldText are called with literal strings and checked
 * against literal results, so the tables are the precise record of the expected behaviour. The two
 * name tables share one row type and differ in that the first holds typical paths and the second
 * holds roots, separator runs and odd names.
 */
#include "output_name.h"

#include <gtest/gtest.h>

namespace {

// One row: the path given, the shift in the name, and the full path expected back. Rows are filled
// by position, so reordering the fields would silently swap input and output.
struct NameCase {
  const wchar_t* input;
  int32_t shift;
  const wchar_t* output;
};

// Traced example: archive.tar.mkv with shift 3 loses what follows its last dot, giving
// archive.tar, then gains _pitch_, the signed shift and .mp4. Zero is written +0, and a leading
// dot as in .hidden starts no extension. The separator before the name comes out as a backslash,
// so C:/dir/sub/video.avi keeps its earlier slashes but not the last one. An empty input gives the
// same default name with +0 whatever the shift.
const NameCase kWorkedExamples[] = {
    {L"", 7, L"output_pitch_+0.mp4"},
    {L"", 0, L"output_pitch_+0.mp4"},
    {L"", -3, L"output_pitch_+0.mp4"},
    {L"C:\\dir\\song.mp4", 3, L"C:\\dir\\song_pitch_+3.mp4"},
    {L"C:\\dir\\song.mp4", -5, L"C:\\dir\\song_pitch_-5.mp4"},
    {L"C:\\dir\\song.mp4", 0, L"C:\\dir\\song_pitch_+0.mp4"},
    {L"C:\\song.mp4", 3, L"C:\\song_pitch_+3.mp4"},
    {L"\\\\server\\share\\clip.mkv", 3, L"\\\\server\\share\\clip_pitch_+3.mp4"},
    {L"\\\\server\\clip.mkv", 3, L"\\\\server\\clip_pitch_+3.mp4"},
    {L"C:\\dir\\archive.tar.mkv", 3, L"C:\\dir\\archive.tar_pitch_+3.mp4"},
    {L"C:\\dir\\.hidden", 3, L"C:\\dir\\.hidden_pitch_+3.mp4"},
    {L"C:\\dir\\noext", 3, L"C:\\dir\\noext_pitch_+3.mp4"},
    {L"C:\\dir\\name.", 3, L"C:\\dir\\name_pitch_+3.mp4"},
    {L"C:\\dir\\song.MP4", 3, L"C:\\dir\\song_pitch_+3.mp4"},
    {L"C:/dir/sub/video.avi", 3, L"C:/dir/sub\\video_pitch_+3.mp4"},
    {L"C:\\dir/sub\\video.avi", 3, L"C:\\dir/sub\\video_pitch_+3.mp4"},
    {L"C:\\dir\\\\song.mp4", 3, L"C:\\dir\\song_pitch_+3.mp4"},
    {L"C:\\Video Files\\My Song.mov", 3, L"C:\\Video Files\\My Song_pitch_+3.mp4"},
    {L"C:\\dir\\song_pitch_+3.mp4", 3, L"C:\\dir\\song_pitch_+3_pitch_+3.mp4"},
    {L"song.mp4", 3, L"song_pitch_+3.mp4"},
    {L"C:\\dir\\", 3, L"C:\\dir\\_pitch_+3.mp4"},
};

TEST(MakeOutputName, WorkedExamples) {
  for (const NameCase& c : kWorkedExamples)
    EXPECT_EQ(MakeOutputName(c.input, c.shift), c.output)
        << testing::PrintToString(std::wstring(c.input)) << " shift " << c.shift;
}

// Root names, root directories, runs of separators and special file names.
const NameCase kSplitting[] = {
    {L"C:", 1, L"C:\\_pitch_+1.mp4"},    // a root name alone is the directory
    {L"C:\\", 1, L"C:\\_pitch_+1.mp4"},  // a root alone
    {L"\\", 1, L"\\_pitch_+1.mp4"},
    {L"\\\\\\", 1, L"\\\\\\_pitch_+1.mp4"},        // only separators: all root
    {L"C:song.mp4", 1, L"C:\\song_pitch_+1.mp4"},  // the root name becomes the directory
    {L"C:dir\\song.mp4", 1, L"C:dir\\song_pitch_+1.mp4"},
    {L"\\song.mp4", 1, L"\\song_pitch_+1.mp4"},
    {L"/dir//song.mp4", 1, L"/dir\\song_pitch_+1.mp4"},
    {L"C:\\\\dir\\song.mp4", 1, L"C:\\\\dir\\song_pitch_+1.mp4"},  // kept before the last part
    {L"C://dir///a.b/", 1, L"C://dir///a.b\\_pitch_+1.mp4"},       // trailing separator
    {L"dir\\sub\\", 1, L"dir\\sub\\_pitch_+1.mp4"},
    {L"C:\\dir\\..", 1, L"C:\\dir\\.._pitch_+1.mp4"},
    {L"C:\\dir\\.", 1, L"C:\\dir\\._pitch_+1.mp4"},
    {L"C:\\dir\\a..b", 1, L"C:\\dir\\a._pitch_+1.mp4"},
    {L"C:\\d.ir\\noext", 1,
     L"C:\\d.ir\\noext_pitch_+1.mp4"},  // a dot in a folder is not an extension
    {L"..", 1, L".._pitch_+1.mp4"},
    {L"1:x.mp4", 1, L"1:\\x_pitch_+1.mp4"},  // any first character makes a drive
    {L"C:\\M\u00FAsica\\Can\u00E7\u00E3o.mkv", -12,
     L"C:\\M\u00FAsica\\Can\u00E7\u00E3o_pitch_-12.mp4"},
    {L"C:\\dir\\song.mp4", 108, L"C:\\dir\\song_pitch_+108.mp4"},
};

// The last dot decides the cut, so a..b keeps "a." as its stem. A trailing separator leaves an
// empty last part, which is why a.b stays whole as a folder in the row ending in a slash.
TEST(MakeOutputName, PathSplitting) {
  for (const NameCase& c : kSplitting)
    EXPECT_EQ(MakeOutputName(c.input, c.shift), c.output)
        << testing::PrintToString(std::wstring(c.input));
}

// The input is 3 + 252 + 4 = 259 units. Dropping .mp4 leaves 255, and the 13 units of
// _pitch_+3.mp4 bring the result to 268, longer than the input and still uncut.
TEST(MakeOutputName, LongInputIsNotShortened) {
  std::wstring input = L"C:\\";
  input += std::wstring(259 - 3 - 4, L'a');
  input += L".mp4";
  ASSERT_EQ(input.size(), 259u);
  const std::wstring name = MakeOutputName(input, 3);
  EXPECT_EQ(name.size(), 268u);
  EXPECT_EQ(name, input.substr(0, 255) + L"_pitch_+3.mp4");
}

// The bracket row guards the fold's bounds: those characters differ from their partners by 0x20,
// just as upper and lower case letters do, so flipping that bit without a range check would
// wrongly match them.
TEST(SamePathText, OnlyAsciiLettersIgnoreCase) {
  const struct {
    const wchar_t* a;
    const wchar_t* b;
    bool same;
  } cases[] = {
      {L"C:\\Video\\a.mp4", L"C:\\Video\\a.mp4", true},
      {L"C:\\Video\\a.mp4", L"c:\\video\\A.MP4", true},
      {L"C:\\Video\\a.mp4", L"C:/Video/a.mp4", false},                // no slash folding
      {L"C:\\Video\\a.mp4", L"C:\\Video\\a.mp4 ", false},             // no trimming
      {L"C:\\Video\\a.mp4", L"C:\\Video\\.\\a.mp4", false},           // no dot segments
      {L"C:\\M\u00DAsica\\a.mp4", L"C:\\m\u00FAsica\\a.mp4", false},  // accented letters keep case
      {L"C:\\\u00C0.mp4", L"C:\\\u00C0.MP4", true},
      {L"[@]", L"{`}", false},  // neighbours of the letter ranges are not letters
      {L"", L"", true},
      {L"a", L"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SamePathText(c.a, c.b), c.same) << testing::PrintToString(std::wstring(c.a)) << " / "
                                              << testing::PrintToString(std::wstring(c.b));
    // The swapped call checks symmetry; with "a" against "" it catches a comparison that stops at
    // the end of one particular argument.
    EXPECT_EQ(SamePathText(c.b, c.a), c.same);
  }
}

// A path field's text, cut where a path ends: the first 259 units, never the
// first half of a surrogate pair without its second.
TEST(PathFieldText, CutsAt259UnitsAndNeverHalvesAPair) {
  // With 258 units in front, the next unit appended is the 259th, the last one that fits.
  const std::wstring a258(258, L'a');
  // Two wchar_t units, so after 257 letters both halves fit, while after 258 the first half would
  // be the last unit kept and has to go as well, leaving 258.
  const std::wstring pair = L"\xD834\xDD1E";  // one character outside the BMP
  const struct {
    const char* name;
    std::wstring field;
    std::wstring path;
  } cases[] = {
      {"empty", L"", L""},
      {"short", L"C:\\v.mp4", L"C:\\v.mp4"},
      {"259 units whole", a258 + L"b", a258 + L"b"},
      {"260 units lose the last", a258 + L"bc", a258 + L"b"},
      {"a pair ending at 259 stays", std::wstring(257, L'a') + pair + L"c",
       std::wstring(257, L'a') + pair},
      {"a pair across the cut goes", a258 + pair, a258},
      {"a pair across the cut, more after", a258 + pair + L"tail", a258},
      {"a lone second half at 259 stays", a258 + L"\xDD1E" + L"x", a258 + L"\xDD1E"},
  };
  for (const auto& c : cases) {
    const std::wstring path = PathFieldText(c.field);
    EXPECT_EQ(path, c.path) << c.name;
    EXPECT_LE(path.size(), kPathFieldChars) << c.name;
  }
}

}  // namespace
