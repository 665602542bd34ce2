#pragma once
// The real I/O card and PC timer, reached from user space on x86 Linux (--instrument ports).
//
// Opening gets access to ports 0x300-0x307, 0x42, 0x43 and 0x61 (ioperm, which needs root
// or CAP_SYS_RAWIO), puts the calling thread under real-time FIFO scheduling at the highest
// priority, locks all memory and prefaults the stack, and then drops root privileges to
// the invoking user (SUDO_UID/SUDO_GID under sudo, the real user of a setuid binary).
// User space cannot mask interrupts on current kernels: FIFO scheduling with locked memory
// for the whole run stands in for it, so mask_interrupts and unmask_interrupts do nothing.
// Port permissions belong to the thread: open the ports on the thread that runs the
// converter sequences. A kernel with real-time throttling (sched_rt_runtime_us below its
// period) still takes the processor away for a moment each second; on the instrument PC
// throttling is turned off (-1) or a processor is set aside for the program.
#include <memory>
#include <string>

#include "instrument/port_io.h"

// The real ports, or nullptr with error_message saying why (no permission, a scheduling or
// memory-locking failure, or a build for another processor than x86).
std::unique_ptr<PortIo> open_real_ports(std::string& error_message);
// Access to the ports alone, kept by this process and inherited by what it forks: the
// guardian's way to the card, which it keeps when the controller gives up root. Nothing
// else of the set-up above is done.
std::unique_ptr<PortIo> open_port_access(std::string& error_message);
