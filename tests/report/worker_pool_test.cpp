// The threads that parse the journal's lines: results and failures come back to the caller,
// and a pool destroyed with work waiting drops it and stops.
#include "vsm-report/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {
TEST(WorkerPool, GivesEachResultAndWhatTheWorkThrew) {
  WorkerPool pool(3);
  std::vector<std::future<int>> squares;
  for (int i = 0; i < 20; ++i)
    squares.push_back(pool.run([i] {
      if (i == 7) throw std::runtime_error("seven");
      return i * i;
    }));
  for (int i = 0; i < 20; ++i) {
    if (i == 7)
      EXPECT_THROW(squares[i].get(), std::runtime_error);
    else
      EXPECT_EQ(squares[i].get(), i * i);
  }
}

// Lets the work under way go on when it is dropped without being run.
struct Release {
  std::promise<void>* gate;
  Release(const Release&) = delete;
  Release(Release&& other) noexcept : gate(std::exchange(other.gate, nullptr)) {}
  explicit Release(std::promise<void>* g) : gate(g) {}
  ~Release() {
    if (gate != nullptr) gate->set_value();
  }
};

TEST(WorkerPool, DropsTheWorkNotStartedWhenDestroyed) {
  std::promise<void> started, gate;
  std::atomic<int> ran = 0;
  {
    WorkerPool pool(1);
    std::future<void> busy = pool.run([&, released = gate.get_future()] {
      started.set_value();
      released.wait();
    });
    started.get_future().wait();
    // Queued behind the busy thread, their results not waited for: the last one dropped
    // releases it.
    auto release = std::make_shared<Release>(&gate);
    for (int i = 0; i < 10; ++i) pool.run([&ran, release] { ++ran; });
    release.reset();
  }
  EXPECT_EQ(ran, 0);
}
}  // namespace
