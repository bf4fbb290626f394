// The computer kept from sleeping while a conversion runs, as video
// converters do: a laptop that sleeps mid-job pauses the job. The display
// may still turn off. Windows holds the request for the thread that made it,
// so the window's thread makes and ends it.
#pragma once

// Asks Windows to keep the computer awake (true), or lets it sleep again
// (false); asking for what holds already asks nothing. User-interface
// thread only.
void KeepComputerAwake(bool awake);
