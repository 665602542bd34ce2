#pragma once
// The controller: the program on its own thread beside the front-end, with the privileged
// set-up it still needs, its files, and what it says on stderr at its end.
#include "platform/guardian.h"
#include "platform/host_setup.h"

ControllerEnd run_controller(HostSetup& setup);
