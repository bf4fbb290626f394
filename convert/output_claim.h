// The output file of a job, claimed when the job starts: its full path,
// the file created new and held open, so no other job or program takes the
// name, then kept, or removed only while it is still the claimed one.
#pragma once

#include <windows.h>

#include <string>

struct OutputClaim {
  HANDLE file = INVALID_HANDLE_VALUE;
  std::wstring path;  // the full path; in the "\\?\" form when it is long
  DWORD volume = 0;
  DWORD indexHigh = 0;
  DWORD indexLow = 0;
};

enum class ClaimResult { kClaimed, kExists, kCannotCreate };

// What stands at the claimed path once the converter has ended well.
enum class OutputCheck {
  kWritten,   // the claimed file, holding something
  kGone,      // nothing there: moved or deleted meanwhile
  kReplaced,  // a folder, a link or another file in its place
  kEmpty,     // the claimed file, but nothing was written into it
};

// Resolves `text` against the current folder and creates it as a new empty
// file; a device or an alternate data stream is refused (kCannotCreate). On kClaimed, `claim` holds
// the open file.
ClaimResult ClaimOutput(const std::wstring& text, OutputClaim& claim);
// Whether the path still names the claimed file, and whether it holds
// anything: a converter's exit code says nothing of what is left there.
OutputCheck CheckClaimedOutput(const OutputClaim& claim);
// Lets go of the file and leaves it where it is.
void KeepClaimedOutput(OutputClaim& claim);
// Lets go of the file and deletes it, but only while it is still the
// claimed plain file.
void RemoveClaimedOutput(OutputClaim& claim);

// `text` resolved against the current folder by GetFullPathNameW, as the
// program's own file calls and the converter both read it; empty when it
// cannot be.
std::wstring FullPathOf(const std::wstring& text);
// The form file calls need: past MAX_PATH only the "\\?\" form reaches the
// file without a long-path manifest.
std::wstring LongFormOf(const std::wstring& full);
// True when a full path has a colon past its drive ("C:\a:b" names the
// alternate data stream b of the file a on NTFS, never a file of its own).
bool NamesAlternateStream(const std::wstring& fullPath);
