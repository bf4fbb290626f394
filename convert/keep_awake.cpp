#include "keep_awake.h"

#include <windows.h>

namespace {

bool keptAwake;

}  // namespace

void KeepComputerAwake(bool awake) {
  if (awake == keptAwake) return;
  // ES_CONTINUOUS: the state holds until the next call changes it.
  SetThreadExecutionState(awake ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED : ES_CONTINUOUS);
  keptAwake = awake;
}
