// Every path must come back from the command line exactly, as one argument,
// when Windows splits it: both by CommandLineToArgvW and by the C runtime of
// a program started with CreateProcessW, as the converter will be.
// clang-format off
#include <windows.h>
#include <shellapi.h>  // needs windows.h first
// clang-format on

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ffmpeg_line.h"
#include "converter_arguments.h"

namespace {

using Args = std::vector<std::wstring>;

Args ExpectedArgs(const ConversionRequest& r) { return ExpectedConverterArguments(r); }

// The hard cases are quotes, backslashes before a quote or at the end, empty text, and blanks.
// Backslashes count as escapes only in front of a quote, so a quoted path ending in one backslash
// needs two before the closing quote.
const std::wstring kPaths[] = {
    L"C:\\Video\\Concerto live.mp4",
    L"C:\\Canzoni\\Perch\u00e8 s\u00ec \u00c0 \u00f1 \u00fc\u00df.mp4",
    L"C:\\\U0001F3B5 \u6b4c\\clip.mkv",
    L"C:\\a\"b\".mp4",
    L"C:\\out\\",
    L"C:\\out\\\\",
    L"",
    L"\\",
    L"\\\\\\\\",
    L"a.mp4\" -i \"x",
    L"C:\\out\\\"",
    L"a\\\\\"b",
    L"\"",
    L"\"\"",
    L"\"\"\" \"",
    L"  blanks around  ",
    L"C:\\a\tb.mp4",
    L"C:\\a & b ^ %PATH% (1) !x!.mp4",
    L"\\\\?\\C:\\long\\x.mp4",
    L"\\\\server\\share\\d\\",
    L"C:\\Canzoni\\\"Brano\" & co\\ %1.MP3",
};
constexpr size_t kPathCount = sizeof kPaths / sizeof kPaths[0];

// Each path once as input and once as output, next to a different one.
std::vector<ConversionRequest> Requests() {
  std::vector<ConversionRequest> requests;
  const int32_t shifts[] = {-12, -5, 3, 7, 12, -160, 240};
  for (size_t i = 0; i < kPathCount; ++i) {
    // The modulus of the index must equal the number of shifts. The last path, index 20, is paired
    // with path 0 as output and takes shift 240.
    requests.push_back({kPaths[i], kPaths[(i + 1) % kPathCount], shifts[i % 7]});
  }
  return requests;
}

// Brackets make empty arguments and blanks at the ends visible, and characters outside printable
// ASCII appear as escapes, so a failure reads the same on any console.
std::string Describe(const Args& args) {
  std::string text;
  for (const std::wstring& a : args) {
    text += "[";
    for (wchar_t c : a) {
      if (c >= 0x20 && c < 0x7f) {
        text += static_cast<char>(c);
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(c));
        text += hex;
      }
    }
    text += "] ";
  }
  return text;
}

// Otherwise the table would not carry the non-BMP case it means to.
static_assert(sizeof L"\U0001F3B5" == 3 * sizeof(wchar_t),
              "a character outside the BMP must be a surrogate pair here");

TEST(Quoting, CommandLineToArgvWGivesPathsBack) {
  for (const ConversionRequest& r : Requests()) {
    const std::wstring line = BuildFFmpegCommandLine(r);
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(line.c_str(), &argc);
    ASSERT_NE(argv, nullptr);
    // The strings are copied first because LocalFree releases the array and all its texts as one
    // block.
    const Args got(argv, argv + argc);
    LocalFree(argv);
    const Args want = ExpectedArgs(r);
    EXPECT_EQ(got, want) << "got:  " << Describe(got) << "\nwant: " << Describe(want);
  }
}

std::wstring ModuleFolder() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n);
  // Keeps the final slash, so a file name can be appended directly.
  return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

// Starts the helper the way the converter is started and reads back the raw
// line and argv it saw.
bool RunHelper(const std::wstring& line, std::wstring& raw, Args& args, std::string& error) {
  const std::wstring helper = ModuleFolder() + L"quoting_argv_echo.exe";
  wchar_t tempDir[MAX_PATH];
  wchar_t tempFile[MAX_PATH];
  GetTempPathW(MAX_PATH, tempDir);
  // With 0 as the number, the call also creates the file, so each way out after this point has to
  // delete it.
  if (GetTempFileNameW(tempDir, L"qba", 0, tempFile) == 0) {
    error = "GetTempFileNameW failed";
    return false;
  }
  // Must come before CreateProcessW, which gets no environment of its own and so hands the child a
  // copy of this one.
  SetEnvironmentVariableW(L"QB_ARGV_FILE", tempFile);

  std::vector<wchar_t> writable(line.begin(), line.end());
  writable.push_back(L'\0');
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  // The helper is named separately from the command line, so it starts whatever program the line
  // itself names and still receives the line unaltered.
  if (!CreateProcessW(helper.c_str(), writable.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &si, &pi)) {
    error = "CreateProcessW failed: " + std::to_string(GetLastError());
    DeleteFileW(tempFile);
    return false;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  // The helper itself returns 0, 2, 3 or 4, so 99 in a message means that its code could not be
  // read.
  DWORD code = 99;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  if (code != 0) {
    error = "helper exit code " + std::to_string(code);
    DeleteFileW(tempFile);
    return false;
  }

  std::wstring content;
  if (FILE* f = _wfopen(tempFile, L"rb")) {
    wchar_t buf[4096];
    size_t got;
    while ((got = std::fread(buf, sizeof(wchar_t), 4096, f)) > 0) content.append(buf, got);
    std::fclose(f);
  }
  DeleteFileW(tempFile);

  std::vector<std::wstring> records;
  size_t start = 0;
  // Each record ends with U+0000, so an empty argument still yields an empty record. After the
  // last one, start equals the size of the content; anything left over is a record without its
  // end.
  for (size_t end; (end = content.find(L'\0', start)) != std::wstring::npos; start = end + 1) {
    records.push_back(content.substr(start, end - start));
  }
  if (records.empty() || start != content.size()) {
    error = "helper's record file is malformed";
    return false;
  }
  // The first record is the raw line, the others are argv from the program's name on.
  raw = records.front();
  args.assign(records.begin() + 1, records.end());
  return true;
}

TEST(Quoting, CRuntimeArgvGivesPathsBack) {
  for (const ConversionRequest& r : Requests()) {
    const std::wstring line = BuildFFmpegCommandLine(r);
    std::wstring raw;
    Args got;
    std::string error;
    ASSERT_TRUE(RunHelper(line, raw, got, error)) << error;
    // Checked apart from the arguments, so that a line altered in transit can be told from one
    // that was split differently than expected.
    EXPECT_EQ(raw, line) << "the command line changed on its way to the process";
    const Args want = ExpectedArgs(r);
    EXPECT_EQ(got, want) << "got:  " << Describe(got) << "\nwant: " << Describe(want);
  }
}

}  // namespace
