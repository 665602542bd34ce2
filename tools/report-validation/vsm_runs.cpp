#include "vsm_runs.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {
void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The operator's keys: the first question and the four initialisation prompts, "Retirar
// calibrador", the Collection V of the case's kind (kind A in parallel) from zero turned at
// the extremes, the Sample with no holder, and Enters for the ATTENUATOR changes the cycle
// may ask for; the keys then run out at the end menu, after the record is stored.
std::string keys_for(const ValidationCase& c) {
  const std::string kind = c.kind == 'A' ? "AP" : std::string(1, c.kind);
  return "\n\n\n\n\n\nV\n" + kind + "ZM" + c.bench_sample() + "\n0" + c.mass_g + "\n\n\n\n";
}

pid_t start(const std::string& vsm, const VsmRun& run) {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid > 0) return pid;
  if (chdir(run.folder.c_str()) != 0) _exit(126);
  const int quiet = open("/dev/null", O_RDWR);
  dup2(quiet, 0);
  dup2(quiet, 1);
  dup2(quiet, 2);
  const std::string seed = std::to_string(run.seed);
  execl(vsm.c_str(), vsm.c_str(), "--display", "headless", "--speed", "fast", "--keys", "keys.txt",
        "--bench", "bench.ini", "--seed", seed.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}
}  // namespace

std::vector<VsmRun> run_sessions(const std::string& vsm_binary, const fs::path& root,
                                 const std::vector<ValidationCase>& cases, int seeds,
                                 int parallel) {
  std::vector<VsmRun> runs;
  for (const ValidationCase& c : cases) {
    for (int seed = 1; seed <= seeds; ++seed) {
      VsmRun run{c, seed, root / (c.name + "-" + std::to_string(seed))};
      fs::create_directories(run.folder);
      write_file(
          run.folder / "VSM.INI",
          "SEQ.ETAPAS," + c.steps + "\r\nMASS.CALIBRADOR,.1\r\nARQ.PORTA-AMOSTRAS,P.VSM\r\n");
      write_file(run.folder / "bench.ini", validation_bench_text(c));
      write_file(run.folder / "keys.txt", keys_for(c));
      runs.push_back(run);
    }
  }
  int running = 0;
  for (const VsmRun& run : runs) {
    if (running == parallel) {
      int status = 0;
      wait(&status);
      --running;
    }
    start(vsm_binary, run);
    ++running;
  }
  for (int status = 0; running > 0; --running) wait(&status);
  return runs;
}
