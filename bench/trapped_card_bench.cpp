// The real-port path's timing under the trapped card: what one trapped port access costs
// (the fault, the handoff to the card's server and back), and whole moment acquisitions
// (4368 pacer periods each) through the real-port backend on the wall clock, set up as vsm
// sets up real ports (FIFO priority, a processor of its own, locked memory). Run it under
// the card; bench/trapped-card-bench does, and adds the card's own figures: how late the
// pacer's edges were seen and how many periods were lost per acquisition.
//
//   trapped-card -- vsm_trapped_card_bench [--accesses N] [--acquisitions K]
// (the --screen-log the card adds is ignored: nothing here waits for an answer)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "core/context.h"
#include "core/run_state.h"
#include "display/font.h"
#include "display/screen.h"
#include "instrument/drive_tables.h"
#include "instrument/moment_readout.h"
#include "instrument/pacer.h"
#include "instrument/port_map.h"
#include "instrument/real_ports.h"
#include "platform/realtime_setup.h"
#include "platform/system_clock.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr int kBatch = 1000;  // accesses timed together
constexpr double kMedian = 0.5, kNearlyAll = 0.99;

class NoKeys : public Keyboard {
 public:
  std::string wait_key(KeyWait) override { return "\r"; }
  std::string look_key() override { return ""; }
};

// Nanoseconds per access of each batch, sorted.
template <typename Access>
std::vector<double> time_batches(int accesses, Access access) {
  std::vector<double> per_access;
  for (int done = 0; done < accesses; done += kBatch) {
    const auto start = SteadyClock::now();
    for (int i = 0; i < kBatch; ++i) access();
    const std::chrono::duration<double, std::nano> took = SteadyClock::now() - start;
    per_access.push_back(took.count() / kBatch);
  }
  std::sort(per_access.begin(), per_access.end());
  return per_access;
}

double quantile(const std::vector<double>& sorted, double share) {
  return sorted[static_cast<std::size_t>(share * static_cast<double>(sorted.size() - 1))];
}

void print_cost(const char* what, const std::vector<double>& sorted) {
  std::printf("%s: median %.2f us, 99 %% of batches within %.2f us, best %.2f us per access\n",
              what, quantile(sorted, kMedian) / 1e3, quantile(sorted, kNearlyAll) / 1e3,
              sorted.front() / 1e3);
}

void measure(PortIo& ports, int accesses, int acquisitions) {
  print_cost("trapped read of 0x301 (pick-up ADC)",
             time_batches(accesses, [&] { ports.read_port(io_port::kPickupAdcData); }));
  print_cost("trapped write of 0x302 (vibrator drive)",
             time_batches(accesses, [&] { ports.write_port(io_port::kVibratorDrive, 0); }));

  Screen screen(Font::builtin());
  NoKeys keys;
  SystemClock clock;
  RunState state;
  Context ctx{state, ports, screen, keys, clock};
  init_io_card(ports);
  fill_drive_tables(state);
  double slowest_s = 0;
  for (int i = 0; i < acquisitions; ++i) {
    const auto start = SteadyClock::now();
    measure_moment(ctx);
    slowest_s =
        std::max(slowest_s, std::chrono::duration<double>(SteadyClock::now() - start).count());
  }
  std::printf("acquisitions: %d, the slowest %.3f s (5.46 s at 800 Hz)\n", acquisitions, slowest_s);
}

}  // namespace

int main(int argc, char** argv) {
  int accesses = 200'000, acquisitions = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--accesses") {
      accesses = std::atoi(argv[i + 1]);
    } else if (arg == "--acquisitions") {
      acquisitions = std::atoi(argv[i + 1]);
    } else if (arg != "--screen-log") {  // the card gives every program its screen log
      std::cerr << "usage: vsm_trapped_card_bench [--accesses N] [--acquisitions K]\n";
      return 2;
    }
  }
  std::string error;
  const std::unique_ptr<PortIo> ports = open_real_ports(error);
  if (!ports) {
    std::cerr << "vsm_trapped_card_bench: " << error << " (run it under tools/trapped-card)\n";
    return 1;
  }
  std::promise<void> go;
  std::thread program([&, started = go.get_future()]() mutable {
    started.wait();
    measure(*ports, std::max(accesses, kBatch), std::max(acquisitions, 1));
  });
  for (const std::string& note : set_up_realtime(program.native_handle(), {}).notes)
    std::cout << note << '\n';
  go.set_value();
  program.join();
  return 0;
}
