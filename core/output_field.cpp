/*
 * Reads both path fields through PathFieldText and rebuilds the output field from the input path
 * and `pitch`.
 */
#include "output_field.h"

#include "controls.h"
#include "output_name.h"
#include "pitch.h"

std::wstring GetInputPath() { return PathFieldText(GetInputFieldText()); }

std::wstring GetOutputPath() { return PathFieldText(GetOutputFieldText()); }

void UpdateOutput() { SetOutputFieldText(MakeOutputName(GetInputPath(), pitch)); }
