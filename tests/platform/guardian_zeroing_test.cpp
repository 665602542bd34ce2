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
#include <functional>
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
#include "platform/system_clock.h"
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

// The card as the real ports' path sees it, without allocating: the timer's output
// toggles at every read of 0x61, every other port reads 0.
class TogglingCard : public PortIo {
 public:
  std::uint8_t read_port(std::uint16_t port) override {
    if (port != 0x61) return 0;
    timer_output_ ^= 0x20;
    return timer_output_;
  }
  void write_port(std::uint16_t, std::uint8_t) override {}
  void mask_interrupts() override {}
  void unmask_interrupts() override {}

 private:
  std::uint8_t timer_output_ = 0;
};

// The host's clock without the pacer's sleeps: the toggling card's edges are not on the
// clock, so a wait that slept until the edge the pacer expects would only make the test
// slow, and a late wake-up on a busy machine would lose periods the card never had.
class PollingSystemClock : public SystemClock {
 public:
  std::optional<std::int64_t> sleep_until_ns(std::int64_t) override { return std::nullopt; }
};

// Both of the guardian's backends, the simulated card with its simulated clock and the real
// ports' path with the host's clock and the trace stamps taken before the fork, each
// without a trace, with a plain one and with a gzip one: the zeroing and the trace's end
// allocate nothing.
TEST(GuardianZeroing, AllocatesNothingOnEitherBackendWithOrWithoutATrace) {
  const BenchConfig bench = default_bench();
  TestScreen test_screen;
  HostKeyboard no_keys({}, nullptr);
  for (const bool simulated : {true, false}) {
    for (const std::string suffix : {"", ".txt", ".gz"}) {
      SharedCard shared(bench, 1, SimTime());
      SimulatedInstrument sim_card(shared.time(), shared.card(), bench);
      SimClock sim_clock(shared.time(), 36000, "12-24-2026");
      TogglingCard ports_card;
      PollingSystemClock system_clock;
      const TimeOfDayStamps stamps(system_clock);
      PortIo& card = simulated ? static_cast<PortIo&>(sim_card) : ports_card;
      Clock& clock = simulated ? static_cast<Clock&>(sim_clock) : system_clock;
      std::function<double()> now_s = [&] {
        return simulated ? static_cast<double>(shared.time().now_ns()) * 1e-9 : stamps.now_s();
      };
      const std::filesystem::path trace_path =
          std::filesystem::temp_directory_path() /
          ("vsm-backends-" + std::to_string(getpid()) + suffix);
      std::optional<GuardianTrace> trace;
      if (!suffix.empty()) {
        std::ofstream(trace_path, std::ios::trunc).flush();
        trace.emplace(card, trace_path.string(), now_s);
      }
      RunState state;
      Context ctx{state, trace ? static_cast<PortIo&>(*trace) : card, test_screen.screen, no_keys,
                  clock};
      allocations = 0;
      counting = true;
      zero_dacs_and_read_field(ctx);
      const bool written = !trace || trace->finish();
      counting = false;
      EXPECT_EQ(allocations, 0) << (simulated ? "simulated" : "ports") << " trace '" << suffix
                                << "'";
      EXPECT_TRUE(written);
      trace.reset();
      if (!suffix.empty()) {
        EXPECT_GT(std::filesystem::file_size(trace_path), 0u);
        std::filesystem::remove(trace_path);
      }
    }
  }
}

// The controller's accesses, cut off once a number of pacer waits have passed: the next
// access throws, as a kill leaves the card with the lines of that period.
struct CutOff {};

class CutOffPorts : public PortIo {
 public:
  CutOffPorts(PortIo& inner, int waits) : inner_(inner), waits_left_(waits) {}
  std::uint8_t read_port(std::uint16_t port) override {
    check();
    const std::uint8_t value = inner_.read_port(port);
    if (port == 0x61) {
      const bool high = (value & 0x20) != 0;
      if (was_high_ && !high) --waits_left_;  // a wait returns on the output's fall
      was_high_ = high;
    }
    return value;
  }
  void write_port(std::uint16_t port, std::uint8_t value) override {
    check();
    inner_.write_port(port, value);
  }
  void mask_interrupts() override {
    check();
    inner_.mask_interrupts();
  }
  void unmask_interrupts() override {
    check();
    inner_.unmask_interrupts();
  }

 private:
  void check() const {
    if (waits_left_ <= 0) throw CutOff{};
  }
  PortIo& inner_;
  int waits_left_;
  bool was_high_ = false;
};

// The guardian's accesses, with every word either DAC takes on kept, read from the card.
class WatchedCard : public PortIo {
 public:
  explicit WatchedCard(SimulatedInstrument& card)
      : fine_words{card.fine_dac_count()}, main_words{card.main_dac_code()}, card_(card) {}
  std::uint8_t read_port(std::uint16_t port) override { return card_.read_port(port); }
  void write_port(std::uint16_t port, std::uint8_t value) override {
    card_.write_port(port, value);
    if (card_.fine_dac_count() != fine_words.back()) fine_words.push_back(card_.fine_dac_count());
    if (card_.main_dac_code() != main_words.back()) main_words.push_back(card_.main_dac_code());
  }
  void mask_interrupts() override { card_.mask_interrupts(); }
  void unmask_interrupts() override { card_.unmask_interrupts(); }

  std::vector<int> fine_words;
  std::vector<int> main_words;

 private:
  SimulatedInstrument& card_;
};

// Only 0 may be loaded after the kill; the words before it (index 0) are the card's.
bool only_zero_loaded(const std::vector<int>& words) {
  return std::all_of(words.begin() + 1, words.end(), [](int w) { return w == 0; });
}

std::string words_text(const std::vector<int>& words) {
  std::string text;
  for (int w : words) text += (text.empty() ? "" : " > ") + std::to_string(w);
  return text;
}

// The controller killed after each pacer wait of a fine and of a main load, the previous
// words still in both DACs: whatever the serial lines and the load selects were left at,
// the guardian's zeroing loads nothing but 0 into either DAC and leaves both at 0.
TEST(GuardianZeroing, ZeroesFromEveryPeriodOfAFineAndAMainLoad) {
  const BenchConfig bench = default_bench();
  HostKeyboard no_keys({}, nullptr);
  TestScreen test_screen;
  struct Load {
    const char* dac;
    void (*write)(Context&, float);
    float value;
  };
  const Load loads[] = {{"fine", write_fine_dac, 15000}, {"main", write_main_dac, -8000}};
  for (const Load& load : loads) {
    std::string table;
    bool all_whole = true;
    int waits = 1;
    for (;; ++waits) {
      SharedCard shared(bench, 1, SimTime());
      SimClock clock(shared.time(), 36000, "12-24-2026");
      SimulatedInstrument controller(shared.time(), shared.card(), bench);
      RunState controller_state;
      Context drive{controller_state, controller, test_screen.screen, no_keys, clock};
      init_io_card(controller);
      write_fine_dac(drive, -1200);
      write_main_dac(drive, 5000);
      CutOffPorts cut(controller, waits);
      Context cut_drive{controller_state, cut, test_screen.screen, no_keys, clock};
      bool cut_off = false;
      try {
        load.write(cut_drive, load.value);
      } catch (const CutOff&) {
        cut_off = true;
      }
      if (!cut_off) break;  // the load had fewer waits

      SimulatedInstrument guardian_card(shared.time(), shared.card(), bench);
      WatchedCard watched(guardian_card);
      RunState state;
      Context ctx{state, watched, test_screen.screen, no_keys, clock};
      zero_dacs_and_read_field(ctx);
      const bool whole = only_zero_loaded(watched.fine_words) &&
                         only_zero_loaded(watched.main_words) && controller.fine_dac_count() == 0 &&
                         controller.main_dac_code() == 0;
      all_whole = all_whole && whole;
      table += std::to_string(waits) + ": fine " + words_text(watched.fine_words) + ", main " +
               words_text(watched.main_words) + (whole ? "" : "   <- wrong") + "\n";
    }
    EXPECT_TRUE(all_whole) << load.dac << " load cut off after n waits:\n" << table;
    // 35 waits, and the polarity pulse's one before a non-zero main word.
    EXPECT_EQ(waits - 1, load.write == write_main_dac ? 36 : 35) << load.dac;
  }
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
