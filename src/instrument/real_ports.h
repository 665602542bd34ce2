#pragma once
// The real I/O card and PC timer, reached from user space on x86 Linux (--instrument ports).
//
// Opening gets access to ports 0x300-0x307, 0x42, 0x43 and 0x61 (ioperm, which needs root
// or CAP_SYS_RAWIO). The permission is the calling thread's and passes to every thread and
// process it creates afterwards: open the ports before the thread that runs the converter
// sequences is started. The scheduling, locked memory and the giving up of root are the
// host's, after this. User space cannot mask interrupts on current kernels: FIFO
// scheduling with locked memory stands in for it where granted, so mask_interrupts and
// unmask_interrupts do nothing.
#include <memory>
#include <string>

#include "instrument/port_io.h"

// The real ports, or nullptr with error_message saying why (no permission, a kernel without
// ioperm, or a build for another processor than x86) and, when asked, the errno.
std::unique_ptr<PortIo> open_real_ports(std::string& error_message, int* error_number = nullptr);
