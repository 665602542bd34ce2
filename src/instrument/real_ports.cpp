/*
 * Gives user space direct access to the card, timer and system control ports on x86 Linux, and
 * elsewhere compiles to a stub that reports failure. open_real_ports must succeed before any
 * RealPorts access, since the kernel faults a process that touches a port it has no permission
 * for.
 */
#include "instrument/real_ports.h"

#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__))
#define VSM_HAVE_REAL_PORTS 1
#else
#define VSM_HAVE_REAL_PORTS 0
#endif

#if VSM_HAVE_REAL_PORTS
#include <sys/io.h>

#include <cerrno>
#include <cstring>

#include "instrument/port_map.h"

namespace {

struct PortRange {
  unsigned long first;
  unsigned long count;
  const char* name;
};

// Must cover every port the sequences touch: first and count are the ioperm arguments, so 0x300
// with 8 grants 0x300 to 0x307.
constexpr PortRange kPortRanges[] = {
    {io_port::kFieldConverterData, 8, "0x300-0x307 (I/O card)"},
    {io_port::kTimerChannel2, 2, "0x42-0x43 (timer)"},
    {io_port::kSystemControl, 1, "0x61 (system control)"},
};

class RealPorts : public PortIo {
 public:
  std::uint8_t read_port(std::uint16_t port) override { return inb(port); }
  // outb takes the value first and the port second, the reverse of this method.
  void write_port(std::uint16_t port, std::uint8_t value) override { outb(value, port); }
  // Interrupts cannot be masked from user space; see the header.
  void mask_interrupts() override {}
  void unmask_interrupts() override {}
};

}  // namespace

std::unique_ptr<PortIo> open_real_ports(std::string& error_message, int* error_number) {
  for (const PortRange& range : kPortRanges) {
    if (ioperm(range.first, range.count, 1) != 0) {
      // Saved at once, because the string building and library calls below may change errno.
      const int error = errno;
      if (error_number != nullptr) *error_number = error;
      // A kernel built without ioperm answers ENOSYS to root as to anyone: no right helps.
      error_message = "access to I/O ports " + std::string(range.name) + ": " +
                      std::strerror(error) +
                      (error == ENOSYS ? " (this kernel lacks ioperm: it was built without "
                                         "CONFIG_X86_IOPL_IOPERM; run a kernel that has it)"
                                       : " (run as root, under sudo, or with CAP_SYS_RAWIO)");
      // All or nothing: a failure at the second range also withdraws the first, so no permission
      // outlives a failed open.
      for (const PortRange& taken : kPortRanges) ioperm(taken.first, taken.count, 0);
      return nullptr;
    }
  }
  return std::make_unique<RealPorts>();
}

#else

#include <cerrno>

std::unique_ptr<PortIo> open_real_ports(std::string& error_message, int* error_number) {
  // The same number a kernel without ioperm gives, so callers can treat both cases alike.
  if (error_number != nullptr) *error_number = ENOSYS;
  error_message = "real I/O ports are available only in builds for x86 Linux";
  return nullptr;
}

#endif
