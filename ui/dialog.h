#pragma once

// Lets the user choose the input video; on a choice the output name follows.
void Browse();
