#pragma once
// How the program opens a file it writes. A program still running as root (no user to
// give root back to) writes through no symbolic link: one planted in the working folder
// could point it at any file of the system. As a user, links are followed as ever.
#include <fcntl.h>
#include <unistd.h>

inline int written_file_flags() {
  return geteuid() == 0 ? O_NOFOLLOW : 0;
}
