#include "instrument/real_ports.h"

#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__))
#define VSM_HAVE_REAL_PORTS 1
#else
#define VSM_HAVE_REAL_PORTS 0
#endif

#if VSM_HAVE_REAL_PORTS
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/io.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "instrument/port_map.h"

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

// Stack that the deepest call chain of the program may use, touched once so that no page
// fault can happen inside a converter sequence.
constexpr std::size_t kPrefaultStackBytes = 512 * 1024;
constexpr std::size_t kPageBytes = 4096;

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

__attribute__((noinline)) void prefault_stack() {
  volatile unsigned char stack[kPrefaultStackBytes];
  for (std::size_t i = 0; i < kPrefaultStackBytes; i += kPageBytes) stack[i] = 0;
  static_cast<void>(stack[0]);  // the volatile read keeps the writes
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

bool take_processor(std::string& error_message) {
  sched_param param{};
  param.sched_priority = sched_get_priority_max(SCHED_FIFO);
  if (sched_setscheduler(0, SCHED_FIFO, &param) != 0) {
    error_message = system_error("real-time scheduling (SCHED_FIFO)");
    return false;
  }
  // Once root is given up, the memory-lock limit applies to every later allocation
  // (MCL_FUTURE): lift it while that is still allowed. Without the right to (a program
  // given CAP_IPC_LOCK instead of root) the limit does not apply anyway.
  const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
  setrlimit(RLIMIT_MEMLOCK, &unlimited);
  if (mlockall(MCL_CURRENT | MCL_FUTURE) != 0) {
    error_message = system_error("locking memory (mlockall)");
    return false;
  }
  prefault_stack();
  return true;
}

// After a failure the program goes on without the card: give back what was taken.
std::unique_ptr<PortIo> give_back(bool drop) {
  munlockall();
  const sched_param normal{};
  sched_setscheduler(0, SCHED_OTHER, &normal);
  release_ports();
  std::string ignored;
  if (drop) drop_privileges(ignored);
  return nullptr;
}

}  // namespace

std::unique_ptr<PortIo> open_real_ports(std::string& error_message) {
  for (const PortRange& range : kPortRanges) {
    if (ioperm(range.first, range.count, 1) != 0) {
      error_message = system_error((std::string("access to I/O ports ") + range.name).c_str()) +
                      " (run as root, under sudo, or with CAP_SYS_RAWIO)";
      return give_back(true);
    }
  }
  if (!take_processor(error_message)) return give_back(true);
  if (!drop_privileges(error_message)) return give_back(false);
  return std::make_unique<RealPorts>();
}

#else

std::unique_ptr<PortIo> open_real_ports(std::string& error_message) {
  error_message = "real I/O ports are available only in builds for x86 Linux";
  return nullptr;
}

#endif
