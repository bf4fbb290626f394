#include "output_field.h"

#include "controls.h"
#include "output_name.h"
#include "pitch.h"

std::wstring GetInputPath() { return GetInputFieldText().substr(0, kPathFieldChars); }

void UpdateOutput() { SetOutputFieldText(MakeOutputName(GetInputPath(), pitch)); }
