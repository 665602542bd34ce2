// The guardian's reading of how the controller ended, its stderr line, and its trace
// appended to the controller's, plain and as a gzip member of its own.
#include "platform/guardian.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/guardian_trace.h"
#include "platform/trace_file.h"
#include "support/recording_ports.h"
#include "support/zstd_text.h"

namespace fs = std::filesystem;

namespace {

int exited(int status) {
  return status << 8;  // as waitpid reports an exit
}

TEST(GuardianVerdict, OnlyTheAnnouncedExitIsClean) {
  struct Case {
    int wait_status, clean_status;
    bool clean;
    int status;
  };
  const Case cases[] = {
      {exited(0), 0, true, 0},   {exited(3), 3, true, 3}, {exited(1), 1, true, 1},
      {exited(1), -1, false, 4},  // a sanitizer's exit
      {exited(3), 0, false, 4},  {SIGKILL, -1, false, 3}, {SIGQUIT, -1, false, 3},
      {SIGPIPE, -1, false, 3},   {SIGUSR1, -1, false, 3}, {SIGSEGV, -1, false, 4},
      {SIGABRT, -1, false, 4},   {SIGBUS, -1, false, 4},  {SIGFPE, -1, false, 4},
      {SIGILL, -1, false, 4},    {SIGKILL, 3, false, 3},  // killed after announcing: still unclean
  };
  for (const Case& c : cases) {
    const EndVerdict verdict = judge_controller_end(c.wait_status, c.clean_status);
    EXPECT_EQ(verdict.clean, c.clean) << c.wait_status << " " << c.clean_status;
    EXPECT_EQ(verdict.status, c.status) << c.wait_status << " " << c.clean_status;
  }
}

TEST(GuardianVerdict, TheLineNamesWhatEndedTheControllerAndTheField) {
  char line[256];
  std::size_t n = describe_unclean_end(line, sizeof line, SIGKILL, 2.844f);
  EXPECT_EQ(std::string(line, n),
            "vsm: the controller was ended by signal 9 (Killed); both field DACs were set to 0, "
            "the field reads +2.84 mT\n");
  n = describe_unclean_end(line, sizeof line, exited(1), -0.04f);
  EXPECT_EQ(std::string(line, n),
            "vsm: the controller ended with status 1 before setting the field DACs to 0; both "
            "field DACs were set to 0, the field reads -0.04 mT\n");
  n = describe_unclean_end(line, sizeof line, SIGKILL, std::nullopt);
  EXPECT_EQ(std::string(line, n),
            "vsm: the controller was ended by signal 9 (Killed); both field DACs were set to 0, "
            "the field could not be read (pacer periods kept being lost)\n");
}

// A gzip file's members as one text, or a mark of where it is damaged.
std::string gunzipped(const fs::path& file) {
  gzFile in = gzopen(file.c_str(), "rb");
  if (in == nullptr) return "<cannot open>";
  std::string text;
  char chunk[4096];
  int got = 0;
  while ((got = gzread(in, chunk, sizeof chunk)) > 0) text.append(chunk, got);
  const int closed = gzclose(in);
  return got < 0 || closed != Z_OK ? "<damaged after " + std::to_string(text.size()) + " bytes>"
                                   : text;
}

class GuardianTraceTest : public testing::Test {
 protected:
  fs::path path(const std::string& name) const { return dir_ / name; }
  void TearDown() override { fs::remove_all(dir_); }
  // Two loads of the fine DAC's select and one pacer poll run, through the trace.
  static void trace_some(PortIo& trace) {
    trace.mask_interrupts();
    trace.write_port(0x305, 0x13);
    trace.read_port(0x61);
    trace.read_port(0x61);
    trace.unmask_interrupts();
  }
  static constexpr const char* kGuardianLines =
      "7.000000 cli 0 0\n7.000000 out 305 13\n7.000000 in 61 0 x2\n7.000000 sti 0 0\n";

 private:
  fs::path dir_ = fs::temp_directory_path() / ("vsm-guardian-" + std::to_string(getpid()));
  bool made_ = fs::create_directories(dir_);
};

TEST_F(GuardianTraceTest, PlainLinesFollowTheControllersOnALineOfTheirOwn) {
  std::ofstream(path("trace.txt")) << "1.000000 out 306 1\n1.000001 out 30";  // cut by a kill
  RecordingPorts card;
  card.queue_reads(0x61, {0, 0});
  GuardianTrace trace(card, path("trace.txt").string(), [] { return 7.0; });
  trace_some(trace);
  EXPECT_TRUE(trace.finish());
  std::ifstream in(path("trace.txt"));
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, std::string("1.000000 out 306 1\n1.000001 out 30\n") + kGuardianLines);
  EXPECT_EQ(card.accesses.size(), 5u);  // every access reached the card
}

TEST_F(GuardianTraceTest, AGzipTraceGetsAWholeMemberOfItsOwn) {
  const std::string first = "1.000000 out 306 1\n";
  gzFile controller = gzopen(path("trace.gz").c_str(), "wb");
  gzwrite(controller, first.data(), static_cast<unsigned>(first.size()));
  gzclose(controller);
  RecordingPorts card;
  card.queue_reads(0x61, {0, 0});
  GuardianTrace trace(card, path("trace.gz").string(), [] { return 7.0; });
  trace_some(trace);
  EXPECT_TRUE(trace.finish());

  // gzread reads concatenated members as one stream.
  gzFile in = gzopen(path("trace.gz").c_str(), "rb");
  std::string text(4096, '\0');
  const int n = gzread(in, text.data(), static_cast<unsigned>(text.size()));
  gzclose(in);
  ASSERT_GT(n, 0);
  text.resize(static_cast<std::size_t>(n));
  EXPECT_EQ(text, first + kGuardianLines);
}

TEST_F(GuardianTraceTest, AZstdTraceGetsWholeFramesOfItsOwn) {
  const std::string first = "1.000000 out 306 1\n";
  {
    TraceFile controller;
    ASSERT_TRUE(controller.open(path("trace.zst").string()));
    controller.stream() << first;
    ASSERT_TRUE(controller.close());
  }
  RecordingPorts card;
  card.queue_reads(0x61, {0, 0});
  GuardianTrace trace(card, path("trace.zst").string(), [] { return 7.0; });
  trace_some(trace);
  EXPECT_TRUE(trace.finish());
  EXPECT_EQ(zstd_text(path("trace.zst").string()), first + kGuardianLines);
}

// A kill in the middle of the controller's write of a member or frame leaves it torn (the
// kernel ends a write to a file between pages): the guardian cuts the file back to the
// whole ones the controller published, and its own then reads on after them.
TEST_F(GuardianTraceTest, AMemberOrFrameTornByTheKillIsCutOffBeforeTheGuardiansOwn) {
  const std::string first = "1.000000 out 306 1\n";
  std::string second;
  for (int i = 0; i < 3000; ++i) second += "2.000000 in 61 20 x" + std::to_string(i) + "\n";
  for (const std::string name : {"trace.gz", "trace.zst"}) {
    SCOPED_TRACE(name);
    RecordingPorts card;
    card.queue_reads(0x61, {0, 0});
    GuardianTrace trace(card, path(name).string(), [] { return 7.0; });
    std::int64_t after_first = -1;
    {
      TraceFile controller;
      ASSERT_TRUE(controller.open(path(name).string(), trace.controller_whole_bytes()));
      controller.stream() << first;
      controller.stream().flush();
      after_first = trace.controller_whole_bytes()->load();
      controller.stream() << second;
      ASSERT_TRUE(controller.close());
    }
    // The second member or frame as a kill in its write leaves it: its first half, and the
    // whole bytes still those before it.
    const std::uintmax_t size = fs::file_size(path(name));
    ASSERT_GT(after_first, 0);
    const auto whole = static_cast<std::uintmax_t>(after_first);
    fs::resize_file(path(name), whole + (size - whole) / 2);
    trace.controller_whole_bytes()->store(after_first);
    trace_some(trace);
    EXPECT_TRUE(trace.finish());
    const std::string text =
        name.ends_with(".gz") ? gunzipped(path(name)) : zstd_text(path(name).string());
    EXPECT_EQ(text, first + kGuardianLines);
  }
}

// A FIFO whose reader takes nothing: the guardian's writes do not wait for it (it has yet
// to restore the terminal and end), and finish() says the trace is incomplete.
TEST_F(GuardianTraceTest, APipeNobodyEmptiesNeverHoldsTheGuardian) {
  ASSERT_EQ(mkfifo(path("trace.pipe").c_str(), 0600), 0);
  const int reader = open(path("trace.pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  RecordingPorts card;
  GuardianTrace trace(card, path("trace.pipe").string(), [] { return 7.0; });
  for (int i = 0; i < 20000; ++i) trace.write_port(0x306, 1);  // far beyond the pipe's 64 KiB
  EXPECT_FALSE(trace.finish());
  close(reader);
}

}  // namespace
