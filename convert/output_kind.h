// What the converter can make of an output name: FFmpeg picks the container
// from the text after the last "." of the path Windows gives it (ASCII case
// ignored), and only some containers take the line's H.264 picture and MP3
// sound. An MP3 name asks for the sound alone.
#pragma once

#include <string>

enum class OutputKind {
  kVideo,       // a container that holds H.264 and MP3
  kSoundOnly,   // .mp3: the transposed sound alone
  kUnwritable,  // no extension, or a container that refuses H.264 or MP3
};

OutputKind OutputKindOf(const std::wstring& outputPath);
