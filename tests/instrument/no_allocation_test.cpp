// Nothing allocates while a converter sequence runs: on the instrument a pause of the
// allocator inside the 1.25 ms of a phase point would break the pacing. Every allocation of
// this test program is counted while interrupts are masked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <ostream>

#include "instrument/drive_tables.h"
#include "instrument/field_output.h"
#include "instrument/field_readout.h"
#include "instrument/moment_readout.h"
#include "instrument/port_trace.h"
#include "support/test_context.h"

// The replaced operators below pair malloc with free, as they must; GCC 12 at -Os inlines
// them into their callers and takes that free for one of a pointer from new.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
bool counting = false;
int allocations_while_masked = 0;
}  // namespace

void* operator new(std::size_t size) {
  if (counting) ++allocations_while_masked;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

// Answers like an idle instrument: the timer output toggles, every other read is 0x80.
class MaskWatchingPorts : public PortIo {
 public:
  std::uint8_t read_port(std::uint16_t port) override {
    if (port != 0x61) return 0x80;
    timer_ ^= 0x20;
    return timer_;
  }
  void write_port(std::uint16_t, std::uint8_t) override {}
  void mask_interrupts() override { counting = true; }
  void unmask_interrupts() override { counting = false; }

 private:
  std::uint8_t timer_ = 0;
};

TEST(ConverterSequences, DoNotAllocateWhileInterruptsAreMasked) {
  TestContext t;
  fill_drive_tables(t.state);
  MaskWatchingPorts idle;
  std::ostream discard(nullptr);  // formats every line, keeps none
  TracingPorts traced(idle, discard, [] { return 1.0; });
  for (PortIo* ports : {static_cast<PortIo*>(&idle), static_cast<PortIo*>(&traced)}) {
    Context ctx{t.state, *ports, t.test_screen.screen, t.keyboard, t.clock};
    allocations_while_masked = 0;
    read_field(ctx);
    write_fine_dac(ctx, -1234);
    write_main_dac(ctx, 5678);
    measure_moment(ctx);
    EXPECT_FALSE(counting);
    EXPECT_EQ(allocations_while_masked, 0) << (ports == &idle ? "direct" : "traced");
  }
}

// The count works: an allocation while masked is seen.
TEST(ConverterSequences, AllocationWhileMaskedIsCounted) {
  MaskWatchingPorts idle;
  allocations_while_masked = 0;
  idle.mask_interrupts();
  int* volatile allocated = new int(1);
  delete allocated;
  idle.unmask_interrupts();
  EXPECT_EQ(allocations_while_masked, 1);
}

}  // namespace
