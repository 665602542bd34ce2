#include "runcontrol/rescue_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/program_exit.h"
#include "cycle/collection_file.h"

namespace {
constexpr int kMaxRescueFiles = 999;

// The record in a new file of the folder ("" for the working folder); empty on failure.
std::string rescue_in(const std::string& folder, const std::string& record) {
  for (int n = 1; n <= kMaxRescueFiles; ++n) {
    const std::string name = folder + "VSMRESC" + std::to_string(n) + ".VSM";
    // A name is taken only while free: an older rescue file is never appended to.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return {};
    }
    ::close(fd);
    try {
      append_record(name, record);
      return name;
    } catch (const FileError&) {
      ::unlink(name.c_str());
      return {};
    }
  }
  return {};
}
}  // namespace

std::string write_rescue_file(const std::string& record) {
  std::string written = rescue_in("", record);
  const char* home = std::getenv("HOME");
  if (written.empty() && home != nullptr && *home != '\0')
    written = rescue_in(std::string(home) + "/", record);
  return written;
}
