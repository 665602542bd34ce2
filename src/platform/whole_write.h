#pragma once
// Writes every byte to a descriptor, again after an interrupted or short write. Allocates
// nothing, so the guardian may use it after its fork.
#include <unistd.h>

#include <cerrno>
#include <cstddef>

// False when the descriptor takes no more (the bytes written so far stay written).
inline bool write_whole(int fd, const void* data, std::size_t bytes) {
  const char* p = static_cast<const char*>(data);
  while (bytes > 0) {
    const ssize_t n = ::write(fd, p, bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    bytes -= static_cast<std::size_t>(n);
  }
  return true;
}
