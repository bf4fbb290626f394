// Pure rules of the conversion job.
#pragma once

#include <cstdint>
#include <string>

// Code-unit comparison in which only the ASCII letters ignore case.
bool SamePathText(const std::wstring& a, const std::wstring& b);
// True when a full path has a colon past its drive ("C:\a:b" names the
// alternate data stream b of the file a on NTFS, never a file of its own).
bool NamesAlternateStream(const std::wstring& fullPath);

// What a result code says about the converter's run.
enum class ResultKind {
  kSuccess,         // 0
  kConverterError,  // 1, or a negative error value of current FFmpeg releases
  kNotStarted,      // 2
  kCrashed,         // a Windows status code of a fault
  kMissingDlls,     // the converter's DLLs are not beside it
  kOtherCode,
};
ResultKind ClassifyResult(uint32_t code);

// The report for a converter exit code that has no message of its own.
std::wstring FailureCodeText(uint32_t code);
// The code as the reports write it: decimal, or 0x and eight hex digits.
std::wstring ResultCodeText(uint32_t code);
