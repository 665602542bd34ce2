// The paced demo (--speed FACTOR): the simulated instrument on its own time, only held back
// between converter sequences. Run on one processor shared with busy processes, the session
// slows down but its Collection file and every value of its journal are those of the same
// session in fast time.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "end_to_end/headless_session.h"
#include "end_to_end/session_keys.h"

namespace {
using Json = nlohmann::json;

constexpr int kBusyProcesses = 2;

// The test, and so every process it starts, on the processor it runs on now, beside
// processes that spin there; all undone at the end.
class SharedProcessor {
 public:
  SharedProcessor() {
    sched_getaffinity(0, sizeof before_, &before_);
    const int cpu = sched_getcpu();
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu < 0 ? 0 : cpu, &one);
    pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
    for (int i = 0; i < kBusyProcesses; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        volatile unsigned long spins = 0;
        for (;;) spins = spins + 1;
      }
      if (pid > 0) busy_.push_back(pid);
    }
  }
  ~SharedProcessor() {
    for (const pid_t pid : busy_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    sched_setaffinity(0, sizeof before_, &before_);
  }
  bool pinned() const { return pinned_; }
  std::size_t busy() const { return busy_.size(); }

 private:
  cpu_set_t before_{};
  bool pinned_ = false;
  std::vector<pid_t> busy_;
};

// The journal's lines without what depends on the wall clock or names the speed: times,
// the session's id and the instrument description.
std::vector<Json> measured_values(const std::string& text) {
  std::vector<Json> lines;
  std::istringstream in(text);
  const auto strip = [](auto& self, Json& j) -> void {
    if (j.is_object()) {
      for (auto it = j.begin(); it != j.end();) {
        const std::string& key = it.key();
        if (key == "time" || key.ends_with("_time") || key == "session_id" || key == "instrument")
          it = j.erase(it);
        else
          self(self, *it++);
      }
    } else if (j.is_array()) {
      for (Json& element : j) self(self, element);
    }
  };
  for (std::string line; std::getline(in, line);) {
    Json j = Json::parse(line);
    strip(strip, j);
    lines.push_back(std::move(j));
  }
  return lines;
}

TEST(PacedDemo, OnAProcessorSharedWithBusyProcessesGivesTheFastSessionsFilesAndValues) {
  SessionKeys keys;
  keys.start_and_calibrate().configure("dados", 'H', 'P').sample("FERRITA", 0, ".1").menu('F');
  const auto session = [&](VsmFolder& folder, std::vector<std::string> args) {
    folder.copy_demo_files();
    write_file(folder / "VSM.INI", settings_text("0,500"));
    args.insert(args.end(), {"--seed", "11"});
    return folder.run_with_keys(keys.text(), args);
  };
  VsmFolder fast("paced_demo_fast");
  ASSERT_EQ(session(fast, {"--speed", "fast", "--trace", "trace.txt"}).status, 0)
      << fast.stderr_text();
  const double simulated_s = read_trace_end(fast / "trace.txt").last.seconds;

  VsmFolder paced("paced_demo_20");
  VsmFolder::Outcome outcome;
  {
    const SharedProcessor processor;
    ASSERT_TRUE(processor.pinned());
    ASSERT_EQ(processor.busy(), static_cast<std::size_t>(kBusyProcesses));
    outcome = session(paced, {"--speed", "20"});
  }
  ASSERT_EQ(outcome.status, 0) << paced.stderr_text();

  const std::string record = read_file(fast / "DADOS.VSM");
  ASSERT_NE(record.find("\"HIS\","), std::string::npos);
  EXPECT_EQ(read_file(paced / "DADOS.VSM"), record);
  const std::vector<Json> expected = measured_values(read_file(fast / "DADOS.VSM.jsonl"));
  const std::vector<Json> got = measured_values(read_file(paced / "DADOS.VSM.jsonl"));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_FALSE(got[1]["points"].empty());
  EXPECT_EQ(got, expected);
  // Held to the wall clock: the session lasted at least its simulated length / 20.
  EXPECT_GE(outcome.wall_s, simulated_s / 20 * 0.98) << simulated_s;
  // No sequence was repeated: the host's load never reached simulated time.
  EXPECT_EQ(paced.stderr_text().find("converter sequence(s) repeated"), std::string::npos)
      << paced.stderr_text();
  std::cout << "simulated session " << simulated_s << " s; ";
  std::cout << "paced session at 20x beside " << kBusyProcesses
            << " busy processes: " << outcome.wall_s << " s\n";
}

}  // namespace
