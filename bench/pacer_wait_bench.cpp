// The pacer's sleeping wait beside the spinning wait it replaced, on the same processor in
// one run: the processor time each takes during acquisitions, the lateness of the edges it
// sees (median, 99.9 %, maximum), the periods lost and the acquisitions over budget. With
// --rival a busy time-shared task is pinned to the same processor, where FIFO priority
// decides whether the pacer keeps its time against it (the real-time throttling of older
// kernels and the fair server of newer ones both give such a task its share).
//
//   vsm_pacer_wait_bench [--seconds S] [--rival] [--cpu N] [--modes spin,sleep]
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "instrument/monotonic_sleep.h"
#include "platform/host_check.h"
#include "platform/realtime_setup.h"

namespace {

constexpr double kMedian = 0.5, kNearlyAll = 0.999;

struct Options {
  double seconds = 20;
  bool rival = false;
  std::optional<int> cpu;
  std::vector<std::string> modes{"spin", "sleep"};
};

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      o.seconds = std::atof(argv[++i]);
    } else if (arg == "--rival") {
      o.rival = true;
    } else if (arg == "--cpu" && i + 1 < argc) {
      o.cpu = std::atoi(argv[++i]);
    } else if (arg == "--modes" && i + 1 < argc) {
      o.modes.clear();
      std::string list = argv[++i];
      for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        o.modes.push_back(list.substr(at, comma - at));
        at = comma + 1;
      }
    } else {
      std::fprintf(stderr, "usage: %s [--seconds S] [--rival] [--cpu N] [--modes spin,sleep]\n",
                   argv[0]);
      std::exit(2);
    }
  }
  return o;
}

double us(std::int64_t ns) {
  return static_cast<double>(ns) / 1e3;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  std::optional<int> cpu = options.cpu;
  std::printf(
      "| wait | set-up | CPU of a core | wake-up median / 99.9 %% / max (us) | edge "
      "lateness median / 99.9 %% / max (us) | periods lost | acquisitions over budget "
      "|\n|---|---|---|---|---|---|---|\n");
  for (const std::string& mode : options.modes) {
    const bool sleeping = mode == "sleep";
    auto run = std::make_unique<VirtualPacerRun>();
    std::promise<void> go;
    std::thread pacer([&, started = go.get_future()]() mutable {
      started.get();
      use_fine_timer_slack();
      run_virtual_pacer(options.seconds, sleeping, *run);
    });
    const RealtimeSetup setup = set_up_realtime(pacer.native_handle(), RealtimeSteps{}, cpu);
    // The second mode runs on the processor the first was given.
    if (setup.program_processor >= 0) cpu = setup.program_processor;
    std::atomic<bool> stop{false};
    std::thread rival;
    if (options.rival && setup.program_processor >= 0) {
      rival = std::thread([&stop] {
        volatile unsigned long spins = 0;
        while (!stop.load(std::memory_order_relaxed)) spins = spins + 1;
      });
      realtime::pin_to_processors(rival.native_handle(), {setup.program_processor});
    }
    go.set_value();
    pacer.join();
    stop.store(true);
    if (rival.joinable()) rival.join();
    undo_realtime(setup);
    for (const std::string& note : setup.notes)
      std::fprintf(stderr, "%s: %s\n", mode.c_str(), note.c_str());
    const PacerWatch& w = run->watch;
    std::printf(
        "| %s | %s%s%s | %.1f %% | %.1f / %.1f / %.1f | %.1f / %.1f / %.1f | %lld | %lld of %lld "
        "|\n",
        mode.c_str(), setup.fifo ? "FIFO" : "time-shared",
        setup.program_processor >= 0 ? (", cpu " + std::to_string(setup.program_processor)).c_str()
                                     : "",
        options.rival ? (setup.program_processor >= 0 ? ", busy rival" : ", no rival (not pinned)")
                      : "",
        100 * run->thread_cpu_s / options.seconds, us(run->wake_ups.quantile_ns(kMedian)),
        us(run->wake_ups.quantile_ns(kNearlyAll)), us(run->wake_ups.max_ns()),
        us(w.lateness_quantile_ns(kMedian)), us(w.lateness_quantile_ns(kNearlyAll)),
        us(w.max_lateness_ns()), static_cast<long long>(w.lost_periods()),
        run->acquisitions_over_budget, run->acquisitions);
    std::fflush(stdout);
  }
  return 0;
}
