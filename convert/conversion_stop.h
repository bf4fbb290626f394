// The end of the program during a conversion: the converters are ended and
// their workers get a few seconds to remove the outputs they claimed.
#pragma once

#include <windows.h>

// Keeps the handle of a worker just started, until the program ends; the
// handles of workers that have ended are let go meanwhile. User-interface
// thread only.
void KeepWorker(HANDLE thread);

// At the close, before the window goes (which can take seconds): ends every
// converter and keeps any later one from starting, a worker still probing
// included; each worker then removes the output it claimed. Nothing is
// waited for. User-interface thread only.
void BeginStoppingConversions();

// At the session's end, and once the window is gone: the same, then waits,
// a few seconds at most, for the workers to finish with what they hold.
// User-interface thread only.
void StopConversions();
