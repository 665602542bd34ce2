#pragma once
// The trapped card's server: answers the mailbox's accesses from one PortIo (the simulated
// instrument, traced or not) until the program it serves has ended. Before each answer it
// reads what the program wrote to its screen log, so the operator has acted on a question
// before the access that follows its key. While the program makes no access for a while
// (it waits for a key) the server sleeps between looks instead of spinning. It keeps off
// the processor the program last made an access from, whenever another one is allowed, and
// then takes FIFO priority where it may.
#include <sys/types.h>

#include <cstdint>

#include "card_mailbox.h"
#include "instrument/port_io.h"
#include "screen_operator.h"

namespace trapped_card {

struct ServedProgram {
  int wait_status = 0;  // as waitpid gives it
  std::uint64_t accesses = 0;
  int client_processor = -1;  // where the program made its last access
  // The server could not keep off the program's processor (it is allowed only that one,
  // or the affinity could not be set).
  bool shared_processor = false;
  // The server's FIFO priority once it kept off the program's processor: 0 before, -1 when
  // it was not permitted (it stayed time-shared).
  int fifo_priority = 0;
};

// screen_log_fd: the read end of the program's screen log, non-blocking.
ServedProgram serve_card(Mailbox& mailbox, PortIo& ports, ScreenOperator& screen_operator,
                         int screen_log_fd, pid_t program);

}  // namespace trapped_card
