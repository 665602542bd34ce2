#pragma once
// A client's side of the mailbox: one access posted and its answer awaited. Safe to run
// in the handler of the fault that an in/out instruction raised: it allocates nothing and
// makes no call that could wait on another thread of the process.
#include <cstdint>

#include "card_mailbox.h"

namespace trapped_card {

// server_gone is called now and then while an answer is long in coming.
std::uint8_t exchange(Mailbox& mailbox, AccessKind kind, std::uint16_t port, std::uint8_t value,
                      void (*server_gone)(const Mailbox&));

}  // namespace trapped_card
