// The guardian's zeroing acts on the very card the controller drove (one shared simulated
// card, two instruments over it), and allocates nothing: after the fork the guardian has
// only what it made before. Every operator new of this test program is counted while the
// zeroing runs.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <string>

#include "core/context.h"
#include "core/run_state.h"
#include "instrument/field_output.h"
#include "instrument/pacer.h"
#include "instrument/sim/bench_config.h"
#include "instrument/sim/shared_card.h"
#include "instrument/sim/sim_clock.h"
#include "instrument/sim/simulated_instrument.h"
#include "platform/card_zeroing.h"
#include "platform/guardian_trace.h"
#include "platform/host_keyboard.h"
#include "support/manual_clock.h"
#include "support/recording_ports.h"
#include "support/test_screen.h"

namespace {
bool counting = false;
int allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  if (counting) ++allocations;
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

TEST(GuardianZeroing, ZeroesTheControllersCardWithoutAllocating) {
  const BenchConfig bench = default_bench();
  SharedCard shared(bench, 1, SimTime());
  SimClock clock(shared.time(), 36000, "12-24-2026");
  TestScreen test_screen;
  HostKeyboard no_keys({}, nullptr);

  // The controller drives the magnet to some 270 mT and is cut off there.
  SimulatedInstrument controller(shared.time(), shared.card(), bench);
  RunState controller_state;
  Context drive{controller_state, controller, test_screen.screen, no_keys, clock};
  init_io_card(controller);
  write_fine_dac(drive, -1200);
  write_main_dac(drive, 5000);
  clock.pause_s(2);
  ASSERT_GT(controller.field_mt(), 200);

  // The guardian's own instrument over the same card, traced into a gzip member.
  const std::filesystem::path trace_path =
      std::filesystem::temp_directory_path() / ("vsm-zeroing-" + std::to_string(getpid()) + ".gz");
  std::ofstream(trace_path, std::ios::trunc).flush();  // the controller's, still empty
  {
    SimulatedInstrument guardian_card(shared.time(), shared.card(), bench);
    GuardianTrace trace(guardian_card, trace_path.string(),
                        [&shared] { return static_cast<double>(shared.time().now_ns()) * 1e-9; });
    RunState state;
    Context ctx{state, trace, test_screen.screen, no_keys, clock};
    allocations = 0;
    counting = true;
    const std::optional<float> field_mt = zero_dacs_and_read_field(ctx);
    const bool written = trace.finish();
    counting = false;
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(written);
    // What the controller's instrument sees: both DACs at 0, the poles' few mT left.
    EXPECT_EQ(controller.fine_dac_count(), 0);
    EXPECT_EQ(controller.main_dac_code(), 0);
    EXPECT_LT(std::fabs(controller.field_mt()), 5);
    ASSERT_TRUE(field_mt.has_value());
    EXPECT_NEAR(*field_mt, controller.field_mt(), 0.1);
  }
  gzFile in = gzopen(trace_path.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  char head[64] = {};
  EXPECT_GT(gzread(in, head, sizeof head - 1), 0);
  gzclose(in);
  EXPECT_NE(std::string(head).find(" cli 0 0\n"), std::string::npos) << head;
  std::filesystem::remove(trace_path);
}

// On a machine that takes the processor from the guardian at every period, no key can
// answer the loads' and the reading's lost periods: both DACs still get their 0, the main
// one after the fine one, and the reading is reported as missing.
TEST(GuardianZeroing, LoadsBothDacsAndOwnsUpToAMissingReadingWhenEveryPeriodIsLost) {
  RecordingPorts ports;
  LosingClock clock;
  TestScreen test_screen;
  HostKeyboard no_keys({}, nullptr);
  RunState state;
  Context ctx{state, ports, test_screen.screen, no_keys, clock};
  std::optional<float> field_mt;
  ASSERT_NO_THROW(field_mt = zero_dacs_and_read_field(ctx));
  EXPECT_FALSE(field_mt.has_value());
  constexpr std::uint8_t kFineLoad = 0x13, kMainLoad = 0x43;
  const std::vector<std::uint8_t> selects = ports.writes_to(0x305);
  const auto count = [&](std::uint8_t load) {
    return std::count(selects.begin(), selects.end(), load);
  };
  EXPECT_EQ(count(kFineLoad), 4);
  EXPECT_EQ(count(kMainLoad), 4);
  const auto index_of = [&](auto found) { return found - selects.begin(); };
  const auto last_fine =
      index_of(std::find(selects.rbegin(), selects.rend(), kFineLoad).base()) - 1;
  const auto first_main = index_of(std::find(selects.begin(), selects.end(), kMainLoad));
  EXPECT_LT(last_fine, first_main);
  EXPECT_FALSE(ports.interrupts_masked);
}

}  // namespace
