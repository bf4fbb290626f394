// A press of the convert button: the request taken from the window, the
// checks before a job with their boxes, the busy state, the job started.
#pragma once

void RunFFmpegThread();
