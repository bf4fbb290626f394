/*
 * Holds the one shift value the operations share, zero at start.
 */
#include "pitch.h"

int32_t pitch = 0;
