#pragma once

#include <string>

// Full path of ffmpeg.exe: the program's own folder, then the system
// folders, then the absolute PATH entries; never the current directory.
// Empty when it is nowhere.
std::wstring FindConverter();
