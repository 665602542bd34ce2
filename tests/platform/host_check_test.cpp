// The host check's verdict and hints from its figures: fit only when no period was lost, no
// acquisition broke its budget and the ports can be reached; each hint where it applies.
#include "platform/host_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A host that keeps the time: FIFO, locked memory, an isolated processor at full speed.
HostCheckFigures good_host() {
  // Counts of lost periods and of acquisitions over budget are not set here, so the tests lean on
  // the defaults of HostCheckFigures meaning no trouble.
  HostCheckFigures f;
  f.periods = 48'000;
  f.acquisitions = 11;
  f.fifo = true;
  f.memory_locked = true;
  f.processor = 3;
  f.pinned = true;
  f.processor_isolated = true;
  f.governor = "performance";
  return f;
}

bool has_hint(const std::vector<std::string>& lines, const std::string& part) {
  for (std::size_t i = 1; i < lines.size(); ++i)
    if (lines[i].starts_with("hint: ") && lines[i].find(part) != std::string::npos) return true;
  return false;
}

TEST(HostCheck, AGoodHostIsFitWithoutHints) {
  const std::vector<std::string> lines = host_verdict(good_host());
  EXPECT_TRUE(host_fit(good_host()));
  // Comparing the whole list, not just its first line, makes a stray hint on a good host fail the
  // test.
  EXPECT_EQ(lines, std::vector<std::string>{"verdict: fit for measurement"});
}

TEST(HostCheck, EachTroubleMakesItsHint) {
  struct Case {
    const char* what;
    // A plain function pointer, so each lambda in the table must capture nothing.
    void (*spoil)(HostCheckFigures&);
    bool fit;
    const char* verdict;
    // A fragment looked for in the hints, while verdict must equal the first line exactly.
    const char* hint;
  };
  // Each case changes only the figures it names. The processor number in the expected texts comes
  // from good_host: 3 gives cpu3 in the path and isolcpus=3 in the hint.
  const Case cases[] = {
      {"periods lost under the fair server",
       [](HostCheckFigures& f) {
         f.lost_periods = 54;
         f.fair_server_kernel = true;
       },
       false, "verdict: not fit for measurement (54 pacer period(s) lost)",
       "/sys/kernel/debug/sched/fair_server/cpu3/runtime"},
      {"periods lost under throttling",
       [](HostCheckFigures& f) {
         f.lost_periods = 2;
         f.throttling_on = true;
       },
       false, "verdict: not fit for measurement (2 pacer period(s) lost)",
       "/proc/sys/kernel/sched_rt_runtime_us"},
      {"acquisitions over budget, time-shared beside a busy task",
       [](HostCheckFigures& f) {
         f.acquisitions_over_budget = 4;
         f.fifo = false;
         // Shares are fractions and the text shows percent with one decimal: 0.45 becomes 45.0 %.
         f.others_busy_share = 0.45;
       },
       false, "verdict: not fit for measurement (4 acquisition(s) over their timing budget)",
       "other tasks took 45.0 % of processor 3"},
      {"no ioperm in the kernel",
       [](HostCheckFigures& f) {
         f.port_access_error = "access to I/O ports: Function not implemented";
         f.ioperm_missing = true;
       },
       false, "verdict: not fit for measurement (no access to the card's ports)",
       "this kernel lacks ioperm"},
      {"a busy SMT sibling",
       [](HostCheckFigures& f) {
         // A busy sibling, like the governor case below, earns a hint but leaves the host fit,
         // since no period or acquisition was lost to it.
         f.smt_siblings = {11};
         f.siblings_busy_share = 0.9;
       },
       true, "verdict: fit for measurement", "SMT sibling(s) 11 of processor 3 were 90.0 % busy"},
      {"a power-saving governor, not isolated",
       [](HostCheckFigures& f) {
         f.governor = "powersave";
         f.processor_isolated = false;
       },
       true, "verdict: fit for measurement", "isolcpus=3 nohz_full=3"},
  };
  for (const Case& c : cases) {
    // A fresh good host for each case keeps one trouble from leaking into the next.
    HostCheckFigures f = good_host();
    c.spoil(f);
    const std::vector<std::string> lines = host_verdict(f);
    // Stops the test before lines[0] is read from an empty list.
    ASSERT_FALSE(lines.empty()) << c.what;
    EXPECT_EQ(host_fit(f), c.fit) << c.what;
    EXPECT_EQ(lines[0], c.verdict) << c.what;
    EXPECT_TRUE(has_hint(lines, c.hint)) << c.what;
  }
  // The powersave case in the table looks only for the isolation hint. Here the processor stays
  // isolated, so the governor hint must come from the governor alone.
  HostCheckFigures saving = good_host();
  saving.governor = "powersave";
  EXPECT_TRUE(has_hint(host_verdict(saving), "governor is powersave")) << "governor";
  // Hints stay quiet where they do not apply: no throttling hint without lost periods.
  HostCheckFigures throttled = good_host();
  throttled.throttling_on = true;
  // One line means the verdict stands without hints.
  EXPECT_EQ(host_verdict(throttled).size(), 1u);
}

}  // namespace
