// Runs the converter with no console, at below-normal priority, in the
// converters' job, its input from the null device and its output read back,
// and waits for it to end.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

// What a caller may ask of a run beyond its result: to see each chunk of
// output as it comes (on the calling thread), and to have the converter
// ended after a time limit.
struct ConverterWatch {
  std::function<void(const char* data, size_t size)> onOutput;
  DWORD timeLimitMs = 0;  // 0: none
};

// The result code: the converter's exit code, 1 when it cannot be read, 2
// when the converter cannot be started. `output` receives the end of what
// it wrote, or, when it cannot be started, Windows' reason.
uint32_t RunConverter(const std::wstring& converter, const std::wstring& commandLine,
                      const std::wstring& currentDir, std::string& output,
                      const ConverterWatch& watch = {});
