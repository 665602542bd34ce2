#pragma once
// The "--version" line of the programs: name, the project's version and the git revision
// it was built from (vsm_version.h is written by the build).
#include <string>

#include "vsm_version.h"

inline std::string program_version_text(const std::string& program) {
  std::string text = program + " " + kVsmVersion;
  if (kVsmRevision[0] != '\0') text += std::string(" (git ") + kVsmRevision + ")";
  return text;
}
