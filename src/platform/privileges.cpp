#include "platform/privileges.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::string system_error(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// The numeric id in an environment variable, or fallback when it is absent or malformed.
unsigned long id_from_environment(const char* name, unsigned long fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  errno = 0;
  const unsigned long id = std::strtoul(text, &end, 10);
  return (errno != 0 || *end != '\0') ? fallback : id;
}

}  // namespace

bool drop_privileges(std::string& error_message) {
  uid_t uid = getuid();
  gid_t gid = getgid();
  if (uid == 0) {
    uid = static_cast<uid_t>(id_from_environment("SUDO_UID", 0));
    if (uid == 0) return true;
    const passwd* user = getpwuid(uid);
    gid = static_cast<gid_t>(
        id_from_environment("SUDO_GID", user != nullptr ? user->pw_gid : static_cast<gid_t>(-1)));
    if (gid == static_cast<gid_t>(-1)) {
      error_message = "the group of the user who ran sudo is unknown";
      return false;
    }
  }
  if (geteuid() == 0) {
    const passwd* user = getpwuid(uid);
    const int groups = user != nullptr ? initgroups(user->pw_name, gid) : setgroups(0, nullptr);
    if (groups != 0) {
      error_message = system_error("setting the supplementary groups");
      return false;
    }
  }
  if (setgid(gid) != 0 || setuid(uid) != 0) {
    error_message = system_error("giving up root privileges");
    return false;
  }
  if (setuid(0) == 0) {
    error_message = "root privileges could not be given up";
    return false;
  }
  return true;
}
