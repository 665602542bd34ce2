#pragma once
// The mailbox between the programs whose port instructions the trapped card catches and the
// card's server, which answers them from one simulated instrument: a page of shared memory
// (a memfd whose descriptor the wrapper hands down in TRAPPED_CARD_FD). A client takes the
// robust process-shared mutex, posts its access under the next request number and spins
// until the server has answered that number. A client killed while it holds the mutex
// leaves the server answering its last request; the next client waits for that answer
// before it posts its own, so neither side wedges.
#include <pthread.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>

namespace trapped_card {

inline constexpr const char* kMailboxFdVariable = "TRAPPED_CARD_FD";
inline constexpr std::uint32_t kMailboxMagic = 0x54434431;  // "TCD1"

enum class AccessKind : std::uint8_t { read, write };

// Who made a process's first port access: after ioperm the program is to have dropped root.
struct Credentials {
  std::int32_t pid = 0;
  std::uint32_t uid = 0, euid = 0, gid = 0, egid = 0;
  std::int32_t group_count = 0;
  static constexpr int kMaxGroups = 16;
  std::uint32_t groups[kMaxGroups] = {};
};

struct Mailbox {
  std::uint32_t magic = 0;
  std::int32_t server_pid = 0;
  // Set by the wrapper: ioperm and iopl answer EPERM, as on a PC where they are not allowed.
  std::uint32_t refuse_port_access = 0;
  // Set by the wrapper: the card's time runs faster than the wall clock, so a pacer wait's
  // sleep until the edge the program expects would sleep past several of the card's edges;
  // such sleeps return at once and the waits poll the whole period, as the card's pace
  // needs.
  std::uint32_t card_faster_than_wall = 0;
  pthread_mutex_t lock;
  // The access of request number `request`; answered == request once its answer stands.
  std::atomic<std::uint64_t> request{0};
  std::atomic<std::uint64_t> answered{0};
  AccessKind kind = AccessKind::read;
  std::uint16_t port = 0;
  std::uint8_t value = 0;  // written, or the answer of a read
  // The processor the client ran on at its last access: the server keeps off it, since a
  // client under FIFO priority spinning there for an answer would never let it run.
  std::atomic<std::int32_t> client_processor{-1};
  std::atomic<std::uint32_t> ioperm_calls{0};
  static constexpr int kMaxProcesses = 8;
  std::atomic<std::int32_t> processes{0};
  Credentials first_access[kMaxProcesses];
};

static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

}  // namespace trapped_card
