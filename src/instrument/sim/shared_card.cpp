/*
 * Places a simulated card, its time and its memory pool in one anonymous shared mapping. The
 * layout object sits at the start and the pool hands out the bytes after it. The process that
 * built the object is remembered, since a forked copy also runs the destructor.
 */
#include "instrument/sim/shared_card.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <memory_resource>
#include <new>
#include <system_error>

// The card's tables come from the rest of the region; nothing may come from the heap,
// which the two processes do not share.
struct SharedCard::Layout {
  Layout(const BenchConfig& bench, std::uint64_t seed, const SimTime& start, void* free_space,
         std::size_t free_bytes)
      : time(start),
        memory(free_space, free_bytes, std::pmr::null_memory_resource()),
        card(bench, seed, time.now_ns(), &memory) {}
  // The order matters: the card is built from the time and the pool, and is destroyed before them.
  SimTime time;
  std::pmr::monotonic_buffer_resource memory;
  SimulatedCard card;
};

SharedCard::SharedCard(const BenchConfig& bench, std::uint64_t seed, const SimTime& time)
    : maker_(getpid()) {
  region_ = mmap(nullptr, region_bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (region_ == MAP_FAILED) {
    region_ = nullptr;
    throw std::system_error(errno, std::generic_category(), "shared memory for the card");
  }
  // Rounded up to a multiple of 64, so the pool starts aligned: 100 bytes would become 128.
  constexpr std::size_t layout_bytes = (sizeof(Layout) + 63) / 64 * 64;
  static_assert(layout_bytes < region_bytes);
  try {
    layout_ = new (region_) Layout(bench, seed, time, static_cast<char*>(region_) + layout_bytes,
                                   region_bytes - layout_bytes);
  } catch (...) {
    // The destructor does not run when the constructor throws, so the mapping is released here.
    munmap(region_, region_bytes);
    throw;
  }
}

SharedCard::~SharedCard() {
  // Each process drops its own mapping, but the object in it is destroyed once.
  if (getpid() == maker_) layout_->~Layout();
  munmap(region_, region_bytes);
}

SimTime& SharedCard::time() {
  return layout_->time;
}

SimulatedCard& SharedCard::card() {
  return layout_->card;
}
