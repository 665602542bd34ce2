#include "instrument/real_ports.h"

#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__))
#define VSM_HAVE_REAL_PORTS 1
#else
#define VSM_HAVE_REAL_PORTS 0
#endif

#if VSM_HAVE_REAL_PORTS
#include <grp.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/io.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "instrument/port_map.h"
#include "instrument/realtime_scheduling.h"

namespace {

struct PortRange {
  unsigned long first;
  unsigned long count;
  const char* name;
};

constexpr PortRange kPortRanges[] = {
    {io_port::kFieldConverterData, 8, "0x300-0x307 (I/O card)"},
    {io_port::kTimerChannel2, 2, "0x42-0x43 (timer)"},
    {io_port::kSystemControl, 1, "0x61 (system control)"},
};

class RealPorts : public PortIo {
 public:
  std::uint8_t read_port(std::uint16_t port) override { return inb(port); }
  void write_port(std::uint16_t port, std::uint8_t value) override { outb(value, port); }
  // The thread already runs under FIFO scheduling with locked memory: nothing preempts a
  // sequence that does not give up the processor, and interrupts cannot be masked here.
  void mask_interrupts() override {}
  void unmask_interrupts() override {}
};

std::string system_error(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

void release_ports() {
  for (const PortRange& range : kPortRanges) ioperm(range.first, range.count, 0);
}

// The numeric id in an environment variable, or fallback when it is absent or malformed.
unsigned long id_from_environment(const char* name, unsigned long fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  errno = 0;
  const unsigned long id = std::strtoul(text, &end, 10);
  return (errno != 0 || *end != '\0') ? fallback : id;
}

// Back to the user who started the program, for good: the files it writes belong to that
// user. Under sudo that user is named by SUDO_UID and SUDO_GID; for a setuid binary it is
// the real user. Root that started the program itself stays root.
bool drop_privileges(std::string& error_message) {
  uid_t uid = getuid();
  gid_t gid = getgid();
  if (uid == 0) {
    uid = static_cast<uid_t>(id_from_environment("SUDO_UID", 0));
    if (uid == 0) return true;
    const passwd* user = getpwuid(uid);
    gid = static_cast<gid_t>(
        id_from_environment("SUDO_GID", user != nullptr ? user->pw_gid : static_cast<gid_t>(-1)));
    if (gid == static_cast<gid_t>(-1)) {
      error_message = "the group of the user who ran sudo is unknown";
      return false;
    }
  }
  if (geteuid() == 0) {
    const passwd* user = getpwuid(uid);
    const int groups = user != nullptr ? initgroups(user->pw_name, gid) : setgroups(0, nullptr);
    if (groups != 0) {
      error_message = system_error("setting the supplementary groups");
      return false;
    }
  }
  if (setgid(gid) != 0 || setuid(uid) != 0) {
    error_message = system_error("giving up root privileges");
    return false;
  }
  if (setuid(0) == 0) {
    error_message = "root privileges could not be given up";
    return false;
  }
  return true;
}

// FIFO scheduling of this thread, then all memory locked (the limit on locked memory is
// lifted while root still may).
bool take_processor(std::string& error_message) {
  error_message = realtime::use_fifo_scheduling(pthread_self());
  if (error_message.empty()) error_message = realtime::lock_memory();
  return error_message.empty();
}

// After a failure the program goes on without the card: give back what was taken.
std::unique_ptr<PortIo> give_back(bool drop) {
  realtime::unlock_memory();
  realtime::use_normal_scheduling(pthread_self());
  release_ports();
  std::string ignored;
  if (drop) drop_privileges(ignored);
  return nullptr;
}

bool take_port_access(std::string& error_message) {
  for (const PortRange& range : kPortRanges) {
    if (ioperm(range.first, range.count, 1) != 0) {
      error_message = system_error((std::string("access to I/O ports ") + range.name).c_str()) +
                      " (run as root, under sudo, or with CAP_SYS_RAWIO)";
      return false;
    }
  }
  return true;
}

}  // namespace

std::unique_ptr<PortIo> open_port_access(std::string& error_message) {
  if (take_port_access(error_message)) return std::make_unique<RealPorts>();
  release_ports();
  return nullptr;
}

std::unique_ptr<PortIo> open_real_ports(std::string& error_message) {
  if (!take_port_access(error_message)) return give_back(true);
  if (!take_processor(error_message)) return give_back(true);
  if (!drop_privileges(error_message)) return give_back(false);
  return std::make_unique<RealPorts>();
}

#else

std::unique_ptr<PortIo> open_port_access(std::string& error_message) {
  error_message = "real I/O ports are available only in builds for x86 Linux";
  return nullptr;
}

std::unique_ptr<PortIo> open_real_ports(std::string& error_message) {
  error_message = "real I/O ports are available only in builds for x86 Linux";
  return nullptr;
}

#endif
