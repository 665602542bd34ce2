#pragma once
// Giving up root for good, back to the user who started the program: under sudo the user
// named by SUDO_UID and SUDO_GID, for a setuid binary the real user; root that started the
// program itself stays root. Everything that needs root (the ports, the scheduling, locked
// memory) is taken before this, and every file is opened after it, with the user's rights.
#include <string>

// False, with error_message saying why, when root could not be given up completely.
bool drop_privileges(std::string& error_message);
