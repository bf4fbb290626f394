// The path fields as the output naming reads and writes them.
#pragma once

#include <string>

// The path fields' texts, each read the same way (PathFieldText); the
// input path is empty when no file has been chosen.
std::wstring GetInputPath();
std::wstring GetOutputPath();
// Derives the name from the input path and `pitch` and writes the output field.
void UpdateOutput();
