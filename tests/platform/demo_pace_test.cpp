#include "platform/demo_pace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "instrument/sim/sim_time.h"
#include "platform/stop_request.h"

namespace {
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

milliseconds held_for(DemoPace& pace) {
  const auto start = Clock::now();
  pace.hold();
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

TEST(DemoPace, HoldsSimulatedTimeToTheFactorAndForgivesALongLag) {
  SimTime time;
  DemoPace pace(time, 10);
  time.advance_by_ns(400'000'000);  // 0.4 s simulated: 40 ms of wall time at 10 x
  EXPECT_GE(held_for(pace), milliseconds(38));
  EXPECT_LT(held_for(pace), milliseconds(5));  // nothing simulated since

  // Wall time spent where simulated time stood (the operator at a question) is not made up
  // for by racing: the pace starts again from there.
  std::this_thread::sleep_for(DemoPace::kForgivenLag + milliseconds(100));
  time.advance_by_ns(300'000'000);
  EXPECT_LT(held_for(pace), milliseconds(5));  // the lag forgiven, pace anew from here
  time.advance_by_ns(300'000'000);
  EXPECT_GE(held_for(pace), milliseconds(28));
}

TEST(DemoPace, AStopRequestCutsAHoldShort) {
  SimTime time;
  DemoPace pace(time, 1);
  time.advance_by_ns(60'000'000'000);  // a minute at the instrument's own pace
  std::thread stopper([] {
    std::this_thread::sleep_for(milliseconds(50));
    request_stop();
  });
  EXPECT_LT(held_for(pace), milliseconds(1000));
  stopper.join();
  clear_stop_request();
}

}  // namespace
