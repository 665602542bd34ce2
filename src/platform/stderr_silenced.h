#pragma once
// Standard error sent to /dev/null for the length of a scope, for libraries that write
// their complaints straight to file descriptor 2 (the display's client libraries while a
// window is tried). Only where no other thread writes to stderr meanwhile.
class StderrSilenced {
 public:
  StderrSilenced();
  ~StderrSilenced();
  StderrSilenced(const StderrSilenced&) = delete;
  StderrSilenced& operator=(const StderrSilenced&) = delete;

 private:
  int saved_ = -1;
};
