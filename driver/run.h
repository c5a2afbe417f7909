// The run's sequence, which each platform's entry point starts.
#pragma once

// The whole run, on the command line's arguments in UTF-8 on Windows and as
// given elsewhere; returns the exit status.
int run(int argc, char *argv[]);
