// The path fields as the output naming reads and writes them.
#pragma once

#include <string>

// The input-path field's text, empty when no file has been chosen.
std::wstring GetInputPath();
// Derives the name from the input path and `pitch` and writes the output field.
void UpdateOutput();
