#pragma once
// One program per card: the real ports are used only under an exclusive flock on a lock
// file named after the card's base port, /run/lock/vsm-0x300.lock, which holds the pid of
// the vsm that has it. The descriptor stays open in the guardian and the controller alike,
// so the card stays taken until the last of them (the guardian, after its zeroing) ends.
#include <string>

inline constexpr const char* kCardLockPath = "/run/lock/vsm-0x300.lock";
// A card of its own (the trapped card, which answers the port instructions of the one
// program it runs) names its own lock file here; taken only from a program that gained
// no rights at exec (not set-user-ID or set-group-ID, no file capabilities).
inline constexpr const char* kCardLockVariable = "VSM_CARD_LOCK";

// The lock file of the card: kCardLockPath, or the one kCardLockVariable names.
std::string card_lock_path();
// vsm's exit status when another program has the card.
inline constexpr int kStatusCardInUse = 6;

class CardLock {
 public:
  CardLock() = default;
  ~CardLock();
  CardLock(const CardLock&) = delete;
  CardLock& operator=(const CardLock&) = delete;

  // Takes the lock without waiting; false, with message saying why (the pid of the program
  // that has the card, or the error), when it cannot be had. in_use tells the two apart.
  bool take(const std::string& path, std::string& message, bool& in_use);

 private:
  int fd_ = -1;
};
