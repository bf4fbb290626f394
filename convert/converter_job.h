// The job object every converter runs in. It is made with
// JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE and never closed by the program, so
// Windows ends every converter when the program ends, however it ends:
// closed, crashed or ended from Task Manager.
#pragma once

#include <windows.h>

// Puts a converter, created suspended, into the job before it can run.
// False when the converters are being stopped: then it must not run. A
// converter the job cannot take (no job could be made, or Windows refuses
// it) runs without it, and is kept by its handle for the stop, which only
// the program's own end then reaches: not a crash or Task Manager.
bool AdmitConverter(HANDLE suspendedProcess);

// Whether the converters are being stopped: then none is to be started.
bool ConvertersStopping();

// Ends every converter, in the job or outside it, and keeps any later one
// from running.
// Any thread may call it.
void StopConverters();
