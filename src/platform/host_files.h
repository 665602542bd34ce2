#pragma once
// The files the command line names: the simulated bench, read before the controller is
// forked, and the key file, trace, screen log and screenshot, read, created or tried by the
// controller with the rights it runs with from then on.
#include "platform/host_setup.h"

// Reads the bench file (or the built-in bench) and the seed. Throws FileError.
void read_bench(HostSetup& setup);
// The key file, the trace and the screen log opened, the screenshot tried: 0, or the
// status to end with after a message.
int open_files_reported(HostSetup& setup);
