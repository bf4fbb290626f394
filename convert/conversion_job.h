// A conversion job: what its worker owns while it runs and brings back with
// the result, and the one settling of the output claimed for it.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "command_line.h"
#include "output_claim.h"
#include "progress_rules.h"

// The request taken when the button was pressed, the claimed output, the
// folder the output was resolved in, and the window that receives the
// result. It comes back with the result, with the converter's last lines.
struct ConversionJob {
  ConversionRequest request;
  OutputClaim claim;
  std::wstring currentDir;
  HWND window = nullptr;
  std::wstring converterLines;
  // After exit code 0: what stands at the claimed path.
  OutputCheck output = OutputCheck::kWritten;
  // The input's duration as the probe read it and the position of the
  // converter's last progress line: a success that stopped short of the
  // duration says so (hundredths of a second, kUnknownTime when unknown).
  int64_t inputDuration = kUnknownTime;
  int64_t convertedLength = kUnknownTime;
  // Whoever sets it first keeps or removes the claim: the worker, or the
  // program's end when the worker takes too long.
  std::atomic<bool> claimSettled{false};
};

// Keeps the claimed output (`keep`) or removes it, unless the other side has
// settled it already. Any thread may call it.
void SettleClaim(ConversionJob& job, bool keep);
