#include "output_claim.h"

namespace {

// Sharing for the claim: the converter may open it to write, nobody may
// delete or rename it meanwhile.
constexpr DWORD kClaimSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
// A scanner or indexer that has just opened the file gives it back soon.
constexpr int kRemoveTries = 40;
constexpr DWORD kRemoveTryPauseMs = 50;

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
  return text.compare(0, wcslen(prefix), prefix) == 0;
}

void Close(OutputClaim& claim) {
  if (claim.file != INVALID_HANDLE_VALUE) CloseHandle(claim.file);
  claim.file = INVALID_HANDLE_VALUE;
}

bool IsClaimed(const OutputClaim& claim, const BY_HANDLE_FILE_INFORMATION& info) {
  return info.dwVolumeSerialNumber == claim.volume && info.nFileIndexHigh == claim.indexHigh &&
         info.nFileIndexLow == claim.indexLow &&
         !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

// Opens the path without following a link and deletes it through that same
// handle if it is the claimed file: true when there is nothing more to do.
bool RemoveIfClaimed(const OutputClaim& claim) {
  HANDLE file = CreateFileW(claim.path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError() != ERROR_SHARING_VIOLATION;
  BY_HANDLE_FILE_INFORMATION info;
  const bool same = GetFileInformationByHandle(file, &info) && IsClaimed(claim, info);
  bool done = true;
  if (same) {
    FILE_DISPOSITION_INFO disposition = {TRUE};
    done =
        SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) ||
        GetLastError() != ERROR_SHARING_VIOLATION;
  }
  CloseHandle(file);
  return done;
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

bool NamesAlternateStream(const std::wstring& fullPath) {
  size_t from = 0;
  // The "\\?\" and "\\.\" prefixes, then a drive letter and its colon.
  if (fullPath.compare(0, 4, L"\\\\?\\") == 0 || fullPath.compare(0, 4, L"\\\\.\\") == 0) from = 4;
  const auto isLetter = [](wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
  };
  if (fullPath.size() >= from + 2 && isLetter(fullPath[from]) && fullPath[from + 1] == L':')
    from += 2;
  return fullPath.find(L':', from) != std::wstring::npos;
}

ClaimResult ClaimOutput(const std::wstring& text, OutputClaim& claim) {
  if (text.empty()) return ClaimResult::kCannotCreate;
  const std::wstring full = FullPathOf(text);
  // A device name ("NUL", "CON") resolves to \\.\ and is no file to claim.
  if (full.empty() || StartsWith(full, L"\\\\.\\")) return ClaimResult::kCannotCreate;
  // A colon past the drive would claim an NTFS stream of another file.
  if (NamesAlternateStream(full)) return ClaimResult::kCannotCreate;
  const std::wstring path = LongFormOf(full);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, kClaimSharing, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
               ? ClaimResult::kExists
               : ClaimResult::kCannotCreate;
  }
  claim.file = file;
  claim.path = path;
  // A device opened under a file's name is not an output to claim.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    Close(claim);
    return ClaimResult::kCannotCreate;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) {
    // Without its identity it could never be told apart later: give it back.
    Close(claim);
    DeleteFileW(path.c_str());
    return ClaimResult::kCannotCreate;
  }
  claim.volume = info.dwVolumeSerialNumber;
  claim.indexHigh = info.nFileIndexHigh;
  claim.indexLow = info.nFileIndexLow;
  return ClaimResult::kClaimed;
}

OutputCheck CheckClaimedOutput(const OutputClaim& claim) {
  // No access asked beyond the attributes, so no sharing can refuse it; the
  // backup flag opens a folder too, to tell it apart.
  HANDLE file =
      CreateFileW(claim.path.c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
               ? OutputCheck::kGone
               : OutputCheck::kReplaced;
  }
  BY_HANDLE_FILE_INFORMATION info;
  const bool read = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  if (!read || !IsClaimed(claim, info)) return OutputCheck::kReplaced;
  if (info.nFileSizeHigh == 0 && info.nFileSizeLow == 0) return OutputCheck::kEmpty;
  return OutputCheck::kWritten;
}

void KeepClaimedOutput(OutputClaim& claim) { Close(claim); }

void RemoveClaimedOutput(OutputClaim& claim) {
  Close(claim);
  if (claim.path.empty()) return;
  for (int i = 0; i < kRemoveTries && !RemoveIfClaimed(claim); ++i) Sleep(kRemoveTryPauseMs);
}
