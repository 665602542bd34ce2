/*
 * Works out whom root is given up to, then does it. The plan makes every lookup and allocation
 * beforehand, so that applying it is system calls alone. Groups and gid are set before the uid,
 * whose change takes away the right to set them, and the capabilities go last, even when no change
 * of ids is needed.
 */
#include "platform/privileges.h"

#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/parent_watch.h"

namespace {

std::string system_error(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// The numeric id in an environment variable, or fallback when it is absent or malformed.
unsigned long id_from_environment(const char* name, unsigned long fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  // strtoul sets errno only on failure, so a value left from earlier would look like an overflow.
  // Trailing text gives the fallback too: "1000x" stops at the x.
  errno = 0;
  const unsigned long id = std::strtoul(text, &end, 10);
  return (errno != 0 || *end != '\0') ? fallback : id;
}

}  // namespace

PrivilegeDrop plan_privilege_drop() {
  PrivilegeDrop drop;
  drop.uid = getuid();
  drop.gid = getgid();
  if (drop.uid == 0) {
    drop.uid = static_cast<uid_t>(id_from_environment("SUDO_UID", 0));
    // SUDO_UID absent, malformed or 0 all end here: needed stays false and only the capabilities
    // go.
    if (drop.uid == 0) return drop;
    const passwd* user = getpwuid(drop.uid);
    drop.gid = static_cast<gid_t>(
        id_from_environment("SUDO_GID", user != nullptr ? user->pw_gid : static_cast<gid_t>(-1)));
    if (drop.gid == static_cast<gid_t>(-1)) {
      drop.error = "the group of the user who ran sudo is unknown";
      return drop;
    }
  }
  if (geteuid() != 0 && drop.uid == geteuid() && drop.gid == getegid()) return drop;
  drop.needed = true;
  if (geteuid() == 0) {
    if (const passwd* user = getpwuid(drop.uid); user != nullptr) {
      // With room for none, the first call fails but leaves the number of groups in count; the
      // second fills the list.
      int count = 0;
      getgrouplist(user->pw_name, drop.gid, nullptr, &count);
      drop.groups.resize(static_cast<std::size_t>(count));
      if (getgrouplist(user->pw_name, drop.gid, drop.groups.data(), &count) < 0) {
        drop.error = "the supplementary groups of the user are unknown";
        return drop;
      }
      drop.groups.resize(static_cast<std::size_t>(count));
    }
  }
  return drop;
}

const char* give_up_capabilities() {
  prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0UL, 0UL, 0UL);
  // The bounding set needs CAP_SETPCAP to shrink: where it is not held, it stays.
  for (unsigned long cap = 0; prctl(PR_CAPBSET_READ, cap, 0UL, 0UL, 0UL) >= 0; ++cap)
    prctl(PR_CAPBSET_DROP, cap, 0UL, 0UL, 0UL);
  // Version 3 spreads each set over two 32-bit words, hence an array; pid 0 means the calling
  // thread.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capset, &header, none) != 0) return "giving up the capabilities failed";
  return nullptr;
}

const char* apply_privilege_drop(const PrivilegeDrop& drop) {
  if (drop.needed) {
    if (geteuid() == 0 && setgroups(drop.groups.size(), drop.groups.data()) != 0)
      return "setting the supplementary groups failed";
    if (setgid(drop.gid) != 0 || setuid(drop.uid) != 0) return "giving up root privileges failed";
    // Success here means that root was still within reach, for example through the saved uid.
    if (setuid(0) == 0) return "root privileges could not be given up";
    watch_parent_again();
  }
  return give_up_capabilities();
}

bool drop_privileges(std::string& error_message) {
  const PrivilegeDrop drop = plan_privilege_drop();
  if (!drop.error.empty()) {
    error_message = drop.error;
    return false;
  }
  if (const char* failed = apply_privilege_drop(drop); failed != nullptr) {
    error_message = system_error(failed);
    return false;
  }
  return true;
}
