#pragma once
// The controller's watch on its guardian: should the guardian go, the kernel sends the
// controller SIGTERM and it stops in order by itself. The kernel forgets the setting at
// every change of the process's ids (root given up), so it is made again after each one,
// and the parent is looked at again: a guardian that went before the setting took hold
// has left the controller with another parent.
#include <sys/types.h>

// In the controller, just after the fork: parent is the guardian's pid.
void watch_parent(pid_t parent);
// After a change of ids; does nothing in a process that watch_parent was not called in.
void watch_parent_again();
