#pragma once
// A front-end shows the Screen and hands the operator's keys to the program. It runs on
// the main thread while the program runs on its own; the program never waits on it.
#include <atomic>

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Shows and listens until program_done is set; returns soon after.
  virtual void run(const std::atomic<bool>& program_done) = 0;
};
