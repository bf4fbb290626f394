// Pure rule of the sound: how many channels the converter's description of
// the input gives the audio track a conversion takes.
#pragma once

#include <string>

// Of the first audio stream of the first input: 1 for mono, 2 for stereo,
// more for surround; 0 when the description says nothing readable (no such
// stream, a layout of no known name, an empty text).
int ParseSoundChannels(const std::string& description);
