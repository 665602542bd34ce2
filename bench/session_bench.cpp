// A whole session of the host program against the simulated instrument, headless and in
// fast simulated time, run in this process as `vsm` would run it: start-up, the
// calibration, one configuration and one Sample of kind "A" in series over a StepSequence of
// 20 values, then "F". The screen is kept as in any headless run: its text throughout, the
// plots' lines and points left out, as nobody sees them. Reported per session: wall time,
// CPU time of all threads of this process and of the controller it forks, the larger peak
// resident memory of the two, the simulated instrument time the session stands for, and how
// many times faster than the instrument it ran, on average and in the fastest session.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host_program.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSettings =
    "SEQ.ETAPAS,0,4,5,6,7,8,10,15,20,30,50,75,100,150,200,300,500,700,850,1000\r\n"
    "MASS.CALIBRADOR,.1\r\n"
    "ARQ.PORTA-AMOSTRAS,PORTAS.VSM\r\n";
// The first question, [Inic. 1/4] to [Inic. 4/4], "Retirar calibrador"; the configuration
// DADOS, "A", "S", "Z", "M"; the Sample FERRITA without holder, 1 g; "F" at the end menu.
constexpr const char* kKeys = "\n\n\n\n\n\ndados\nASZMFERRITA\n0\n1\n\nF";
constexpr const char* kCollection = "DADOS.VSM";

// The session runs in the controller that the host program forks and waits for: its
// time and memory are counted with the reaped children's, beside this process's own.
double cpu_seconds() {
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  double total = 0;
  for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    getrusage(who, &usage);
    total += seconds(usage.ru_utime) + seconds(usage.ru_stime);
  }
  return total;
}

double peak_rss_mib() {
  long peak_kib = 0;  // ru_maxrss is in KiB
  for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    getrusage(who, &usage);
    peak_kib = std::max(peak_kib, usage.ru_maxrss);
  }
  return static_cast<double>(peak_kib) / 1024;
}

// A scratch folder made the working folder, as the program reads VSM.INI from there.
class SessionFolder {
 public:
  SessionFolder() : previous_(fs::current_path()) {
    std::string pattern = (fs::temp_directory_path() / "vsm-session-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch folder");
    path_ = pattern;
    fs::current_path(path_);
    std::ofstream("VSM.INI", std::ios::binary) << kSettings;
    std::ofstream("keys.txt", std::ios::binary) << kKeys;
  }
  ~SessionFolder() {
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  SessionFolder(const SessionFolder&) = delete;
  SessionFolder& operator=(const SessionFolder&) = delete;

 private:
  fs::path previous_;
  fs::path path_;
};

// The host program's exit status for the session, with extra options.
int run_session(std::vector<std::string> extra) {
  std::vector<std::string> args = {"vsm",  "--display", "headless", "--speed",
                                   "fast", "--keys",    "keys.txt"};
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  fs::remove(kCollection);
  return run_host_program(static_cast<int>(args.size()), argv.data());
}

// The simulated duration: the time of the last port access of a traced run. Simulated
// time depends only on the bench, the seed and the keys, so untraced runs take the same.
double simulated_seconds() {
  if (run_session({"--trace", "trace.txt"}) != 0) return 0;
  std::ifstream trace("trace.txt");
  std::string line, last;
  while (std::getline(trace, line)) last.swap(line);
  fs::remove("trace.txt");
  return last.empty() ? 0 : std::stod(last);
}

void BM_SessionCalibrationAndSampleAS20(benchmark::State& st) {
  SessionFolder folder;
  const double simulated_s = simulated_seconds();
  if (simulated_s <= 0) {
    st.SkipWithError("the traced session did not end with \"F\"");
    return;
  }
  // One untimed session first: the traced run's 150 MB have just gone through the page
  // cache, and the first session after them pays for it.
  if (run_session({}) != 0) {
    st.SkipWithError("the warm-up session did not end with \"F\"");
    return;
  }
  double wall_s = 0, cpu_s = 0;
  double fastest_s = std::numeric_limits<double>::infinity();
  for (auto _ : st) {
    const auto wall_start = std::chrono::steady_clock::now();
    const double cpu_start = cpu_seconds();
    const int status = run_session({});
    cpu_s += cpu_seconds() - cpu_start;
    const double session_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    wall_s += session_s;
    fastest_s = std::min(fastest_s, session_s);
    if (status != 0 || !fs::exists(kCollection)) {
      st.SkipWithError("the session did not store its Sample and end with \"F\"");
      return;
    }
  }
  const auto runs = static_cast<double>(st.iterations());
  st.counters["wall_s"] = wall_s / runs;
  st.counters["cpu_s"] = cpu_s / runs;
  st.counters["peak_rss_MiB"] = peak_rss_mib();
  st.counters["simulated_s"] = simulated_s;
  st.counters["speedup"] = simulated_s * runs / wall_s;
  // Other work on a shared machine only ever adds time: the fastest session is the nearest
  // to what the program itself costs.
  st.counters["best_speedup"] = simulated_s / fastest_s;
}
BENCHMARK(BM_SessionCalibrationAndSampleAS20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(5);

}  // namespace
