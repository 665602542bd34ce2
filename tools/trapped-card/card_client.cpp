#include "card_client.h"

#include <pthread.h>
#include <sched.h>

#include <cerrno>

namespace trapped_card {
namespace {

constexpr unsigned kSpinsPerServerCheck = 1u << 20;
// Spins after which the client gives up its processor on each turn, in case the server was
// put on the same one (time-shared, they would otherwise take turns of whole time slices).
constexpr unsigned kSpinsBeforeYield = 1u << 12;

}  // namespace

std::uint8_t exchange(Mailbox& mailbox, AccessKind kind, std::uint16_t port, std::uint8_t value,
                      void (*server_gone)(const Mailbox&)) {
  // A client that died holding the lock may have posted a request: its answer comes first.
  if (pthread_mutex_lock(&mailbox.lock) == EOWNERDEAD) pthread_mutex_consistent(&mailbox.lock);
  const std::uint64_t last = mailbox.request.load(std::memory_order_relaxed);
  unsigned spins = 0;
  while (mailbox.answered.load(std::memory_order_acquire) != last) {
    __builtin_ia32_pause();
    if (++spins % kSpinsPerServerCheck == 0) server_gone(mailbox);
  }
  mailbox.kind = kind;
  mailbox.port = port;
  mailbox.value = value;
  mailbox.client_processor.store(sched_getcpu(), std::memory_order_relaxed);
  mailbox.request.store(last + 1, std::memory_order_release);
  spins = 0;
  while (mailbox.answered.load(std::memory_order_acquire) != last + 1) {
    __builtin_ia32_pause();
    if (++spins > kSpinsBeforeYield) sched_yield();
    if (spins % kSpinsPerServerCheck == 0) server_gone(mailbox);
  }
  const std::uint8_t answer = mailbox.value;
  pthread_mutex_unlock(&mailbox.lock);
  return answer;
}

}  // namespace trapped_card
