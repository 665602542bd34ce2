#pragma once
// Giving up root for good, back to the user who started the program: under sudo the user
// named by SUDO_UID and SUDO_GID, for a setuid binary the real user; root that started the
// program itself stays root, by uid. Every capability goes with it (a binary given rights
// with setcap, and root that stays root, keep none): the permitted, effective, inheritable
// and ambient sets are emptied, and the bounding set too where that is allowed. Everything
// that needs a right (the ports, the scheduling, locked memory) is taken before this, and
// every file is opened after it, with the user's rights.
#include <string>

#include <sys/types.h>

#include <vector>

// Who root is given up to, worked out beforehand so that giving it up allocates nothing:
// the guardian does it after its fork.
struct PrivilegeDrop {
  bool needed = false;  // false: root that started the program itself, or no root at all
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  // the user's supplementary groups
  std::string error;          // why it cannot be done, when not empty
};
PrivilegeDrop plan_privilege_drop();
// Gives root up as planned, then every capability; nullptr when done, else a fixed text
// saying what failed. It allocates nothing: the guardian calls it after its fork.
const char* apply_privilege_drop(const PrivilegeDrop& drop);
// The capabilities alone, as apply_privilege_drop gives them up.
const char* give_up_capabilities();

// False, with error_message saying why, when root could not be given up completely.
bool drop_privileges(std::string& error_message);
