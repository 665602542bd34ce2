/*
 * A first-in, first-out queue in which one mutex guards every access; a push wakes one thread
 * waiting in pop_for.
 */
#include "platform/key_queue.h"

void KeyQueue::push(std::string key) {
  {
    std::lock_guard lock(mutex_);
    keys_.push_back(std::move(key));
  }
  ready_.notify_one();
}

std::optional<std::string> KeyQueue::try_pop() {
  std::lock_guard lock(mutex_);
  if (keys_.empty()) return std::nullopt;
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

bool KeyQueue::waiting() {
  std::lock_guard lock(mutex_);
  return !keys_.empty();
}

std::optional<std::string> KeyQueue::pop_for(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The condition is tested under the lock, so a spurious wake-up or a key already taken elsewhere
  // does not end the wait early.
  if (!ready_.wait_for(lock, timeout, [this] { return !keys_.empty(); })) return std::nullopt;
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}
