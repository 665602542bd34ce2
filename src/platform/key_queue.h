#pragma once
// Keys handed over by a front-end thread (window events, terminal input) to the program's
// thread: the part of the keyboard buffer that the operator fills by typing.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

class KeyQueue {
 public:
  void push(std::string key);
  std::optional<std::string> try_pop();
  bool waiting();
  // Waits at most timeout for a key.
  std::optional<std::string> pop_for(std::chrono::milliseconds timeout);

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::string> keys_;
};
