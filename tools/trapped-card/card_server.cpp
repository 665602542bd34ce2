#include "card_server.h"

#include <sched.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <string_view>

namespace trapped_card {
namespace {

using SteadyClock = std::chrono::steady_clock;
// Spins between looks at the program and the clock.
constexpr unsigned kSpinsPerLook = 4096;
// Without an access for this long the program waits for a key: sleep between looks.
constexpr auto kIdleAfter = std::chrono::milliseconds(20);
constexpr timespec kIdleSleep{0, 200'000};

// Off the processor the client last ran on, as soon as it is known and whenever it
// changes: on any of the others the server was allowed at the start. (A server that waited
// until it found itself there could be put on a stopped client's processor meanwhile and
// starve it once it runs again.)
void keep_off_client(const Mailbox& mailbox, const cpu_set_t& allowed, ServedProgram& served) {
  const int client = mailbox.client_processor.load(std::memory_order_relaxed);
  if (client < 0 || client == served.client_processor) return;
  served.client_processor = client;
  if (!CPU_ISSET(client, &allowed)) return;  // a processor the server never runs on
  if (CPU_COUNT(&allowed) < 2) {
    served.shared_processor = true;
    return;
  }
  cpu_set_t set = allowed;
  CPU_CLR(client, &set);
  if (sched_setaffinity(0, sizeof set, &set) != 0) {
    served.shared_processor = true;
    return;
  }
  // Off the program's processor the card may take real-time priority, just below the
  // program's: a busy host then no longer holds up the card's answers (and so its pacer).
  // On a processor it shared with the program it must not: the program spins there for
  // the answer.
  if (served.fifo_priority == 0) {
    sched_param param{};
    param.sched_priority = sched_get_priority_max(SCHED_FIFO) - 1;
    served.fifo_priority =
        sched_setscheduler(0, SCHED_FIFO, &param) == 0 ? param.sched_priority : -1;
  }
}

void read_screen_log(int fd, ScreenOperator& screen_operator) {
  char buffer[16384];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return;  // nothing more now (EAGAIN), or every writer has closed it
    screen_operator.take(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
}

}  // namespace

ServedProgram serve_card(Mailbox& mailbox, PortIo& ports, ScreenOperator& screen_operator,
                         int screen_log_fd, pid_t program) {
  ServedProgram served;
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) CPU_ZERO(&allowed);
  auto last_access = SteadyClock::now();
  unsigned spins = 0;
  for (;;) {
    const std::uint64_t request = mailbox.request.load(std::memory_order_acquire);
    if (request != mailbox.answered.load(std::memory_order_relaxed)) {
      read_screen_log(screen_log_fd, screen_operator);
      if (mailbox.kind == AccessKind::read)
        mailbox.value = ports.read_port(mailbox.port);
      else
        ports.write_port(mailbox.port, mailbox.value);
      mailbox.answered.store(request, std::memory_order_release);
      keep_off_client(mailbox, allowed, served);
      ++served.accesses;
      spins = 0;
      last_access = SteadyClock::now();
      continue;
    }
    if (++spins < kSpinsPerLook) {
      __builtin_ia32_pause();
      continue;
    }
    spins = 0;
    read_screen_log(screen_log_fd, screen_operator);
    if (const pid_t ended = waitpid(program, &served.wait_status, WNOHANG); ended != 0) {
      read_screen_log(screen_log_fd, screen_operator);
      return served;
    }
    if (SteadyClock::now() - last_access > kIdleAfter) nanosleep(&kIdleSleep, nullptr);
  }
}

}  // namespace trapped_card
