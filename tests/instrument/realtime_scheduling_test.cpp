// The decisions behind real-time scheduling that do not need the kernel: which processor
// the converter sequences get, how processor sets are written, and the throttling settings.
#include "instrument/realtime_scheduling.h"

#include <gtest/gtest.h>

namespace {

TEST(RealtimeScheduling, TheProgramTakesItsProcessorAndTheRestKeepTheOthers) {
  const realtime::ProcessorPlan many = realtime::plan_processors({0, 1, 2, 3}, 3);
  EXPECT_EQ(many.program, 3);
  EXPECT_EQ(many.others, (std::vector<int>{0, 1, 2}));
  const realtime::ProcessorPlan two = realtime::plan_processors({2, 5}, 5);
  EXPECT_EQ(two.program, 5);
  EXPECT_EQ(two.others, (std::vector<int>{2}));
  // One processor cannot be shared out: nobody is pinned.
  const realtime::ProcessorPlan one = realtime::plan_processors({4}, 4);
  EXPECT_EQ(one.program, -1);
  EXPECT_EQ(one.others, (std::vector<int>{4}));
  EXPECT_EQ(realtime::plan_processors({}, 0).program, -1);
}

TEST(RealtimeScheduling, TheProgramGetsTheAskedProcessorOnlyWhenItIsAllowed) {
  const realtime::ProcessorPlan middle = realtime::plan_processors({0, 1, 2, 3}, 1);
  EXPECT_EQ(middle.program, 1);
  EXPECT_EQ(middle.others, (std::vector<int>{0, 2, 3}));
  const realtime::ProcessorPlan outside = realtime::plan_processors({0, 1, 2, 3}, 7);
  EXPECT_EQ(outside.program, -1);
  EXPECT_EQ(outside.others, (std::vector<int>{0, 1, 2, 3}));
}

// Two readings of /proc/stat: processor 1 was idle, 0 and 2 busy; 3 is not allowed.
constexpr const char* kStatBefore =
    "cpu  900 0 300 7000 100 0 0 0 0 0\n"
    "cpu0 500 0 100 1000 0 0 0 0 0 0\n"
    "cpu1 100 0 100 3000 100 0 0 0 0 0\n"
    "cpu2 300 0 100 3000 0 0 0 0 0 0\n"
    "cpu3 0 0 0 0 0 0 0 0 0 0\n"
    "intr 12345 0 0\n";
constexpr const char* kStatAfter =
    "cpu  1500 0 400 7200 100 0 0 0 0 0\n"
    "cpu0 590 0 110 1000 0 0 0 0 0 0\n"
    "cpu1 101 0 100 3090 109 0 0 0 0 0\n"
    "cpu2 350 0 100 3050 0 0 0 0 0 0\n"
    "cpu3 0 0 0 100 0 0 0 0 0 0\n";

TEST(RealtimeScheduling, TheLeastBusyAllowedProcessorIsChosen) {
  const std::vector<realtime::ProcessorTimes> times = realtime::parse_processor_times(kStatBefore);
  ASSERT_EQ(times.size(), 4u);  // the sum line "cpu" and other lines are not processors
  EXPECT_EQ(times[1].processor, 1);
  EXPECT_EQ(times[1].total, 3300);
  EXPECT_EQ(times[1].busy, 200);  // idle and iowait are not busy

  EXPECT_EQ(realtime::least_busy_processor({0, 1, 2}, kStatBefore, kStatAfter), 1);
  EXPECT_EQ(realtime::least_busy_processor({0, 2}, kStatBefore, kStatAfter), 2);
  // Equally idle: the highest. Nothing to go by: the highest allowed.
  EXPECT_EQ(realtime::least_busy_processor({1, 3}, kStatBefore, kStatBefore), 3);
  EXPECT_EQ(realtime::least_busy_processor({0, 1, 2}, "", ""), 2);
  EXPECT_EQ(realtime::least_busy_processor({}, kStatBefore, kStatAfter), -1);
}

TEST(RealtimeScheduling, ProcessorListsAreWrittenAsRanges) {
  EXPECT_EQ(realtime::processor_list_text({0, 1, 2, 3, 6}), "0-3,6");
  EXPECT_EQ(realtime::processor_list_text({1, 3, 4}), "1,3-4");
  EXPECT_EQ(realtime::processor_list_text({7}), "7");
  EXPECT_EQ(realtime::processor_list_text({}), "");
}

TEST(RealtimeScheduling, ThrottlingIsOnWhenFifoThreadsGetLessThanTheWholePeriod) {
  struct Case {
    const char* runtime;
    const char* period;
    bool known;
    bool on;
  };
  const Case cases[] = {
      {"950000\n", "1000000\n", true, true},  // the kernel's default
      {"-1\n", "1000000\n", true, false},     // turned off
      {"1000000", "1000000", true, false},    // the whole period
      {"", "1000000", false, false},          // unreadable
      {"95x", "1000000", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.runtime);
    const realtime::Throttling t = realtime::parse_throttling(c.runtime, c.period);
    EXPECT_EQ(t.known, c.known);
    EXPECT_EQ(t.on(), c.on);
  }
  const realtime::Throttling usual = realtime::parse_throttling("950000\n", "1000000\n");
  EXPECT_EQ(usual.runtime_us, 950000);
  EXPECT_EQ(usual.period_us, 1000000);
}

}  // namespace
