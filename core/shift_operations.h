// The operations run on the user's actions: each changes `pitch`, then shows
// it (pitch display, custom-value field, preset list), then derives the
// output name again.
#pragma once

#include <cstdint>

void StepPitch(int32_t delta);
void SelectPreset(int row);
void ApplyCustomValue();
void UpdatePitchDisplay();
