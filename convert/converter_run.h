// Finding, starting, feeding and ending ffmpeg.exe: the search for it, its
// process with no console at below-normal priority, its input from the null
// device and its output read back through a pipe, and the kill-on-close
// group every converter runs in, which ends them all when the program ends.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

// Full path of ffmpeg.exe: the program's own folder, then the system
// folders, then the absolute PATH entries; never the current directory.
// Empty when it is nowhere.
std::wstring FindConverter();

// What a caller may ask of a run beyond its result: to see each chunk of
// output as it comes (on the calling thread), and to have the converter
// ended after a time limit.
struct ConverterWatch {
  std::function<void(const char* data, size_t size)> onOutput;
  DWORD timeLimitMs = 0;  // 0: none
};

// Runs the converter and waits for it to end. The result code: the
// converter's exit code, 1 when it cannot be read, 2 when the converter
// cannot be started. `output` receives the end of what it wrote, or, when
// it cannot be started, Windows' reason.
uint32_t RunConverter(const std::wstring& converter, const std::wstring& commandLine,
                      const std::wstring& currentDir, std::string& output,
                      const ConverterWatch& watch = {});

// Ends every converter, in the kill-on-close group or outside it, and keeps
// any later one from running. Any thread may call it.
void StopConverters();
