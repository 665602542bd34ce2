#include "platform/card_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/written_file_flags.h"

namespace {
constexpr int kPidDigits = 24;

// The pid the file holds, as text; empty when it holds none.
std::string holder_pid(int fd) {
  char text[kPidDigits] = {};
  const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
  if (got <= 0) return {};
  std::string pid(text, static_cast<std::size_t>(got));
  pid.erase(pid.find_last_not_of("\n ") + 1);
  return pid.find_first_not_of("0123456789") == std::string::npos ? pid : std::string{};
}
}  // namespace

std::string card_lock_path() {
  // secure_getenv: nothing from a program that gained rights at exec (set-user-ID,
  // set-group-ID or the file capabilities that real ports are run with), so a user cannot
  // move the lock of a card that another user's program drives.
  const char* own = ::secure_getenv(kCardLockVariable);
  return own != nullptr && *own != '\0' ? own : kCardLockPath;
}

CardLock::~CardLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool CardLock::take(const std::string& path, std::string& message, bool& in_use) {
  in_use = false;
  const int flags = O_CLOEXEC | O_NOFOLLOW | written_file_flags();
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | flags, 0644);
  // A lock file another user made: locking needs no right to write it.
  const bool writable = fd_ >= 0;
  if (fd_ < 0 && errno == EACCES) fd_ = ::open(path.c_str(), O_RDONLY | flags);
  if (fd_ < 0) {
    message = "cannot open the lock of the I/O card " + path + ": " + std::strerror(errno);
    return false;
  }
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int error_number = errno;
    if (error_number == EWOULDBLOCK) {
      in_use = true;
      const std::string pid = holder_pid(fd_);
      message = "the I/O card is in use by another program (" +
                (pid.empty() ? std::string("pid unknown") : "pid " + pid) + ", lock " + path + ")";
    } else {
      message = "cannot lock the I/O card with " + path + ": " + std::strerror(error_number);
    }
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  // A pid that cannot be written costs nothing but its name in a second program's refusal.
  if (writable && ::ftruncate(fd_, 0) == 0) {
    const std::string pid = std::to_string(::getpid()) + "\n";
    const ssize_t written = ::pwrite(fd_, pid.data(), pid.size(), 0);
    static_cast<void>(written);
  }
  return true;
}
