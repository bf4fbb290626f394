// The shift itself.
#pragma once

#include <cstdint>

// The shift in semitones; user-interface thread only. Changed only by the
// shift operations.
extern int32_t pitch;
