/*
 * Wraps a C stream: the constructor opens or borrows it, write() appends, and finish() must be
 * called to learn whether everything arrived, since the destructor only closes.
 */
#include "vsm-report/report_output.h"

#include <cerrno>
#include <cstring>

#include "vsm-report/report_options.h"

ReportOutput::ReportOutput(std::string path, std::FILE* standard_output) : path_(std::move(path)) {
  if (path_.empty()) return;
  if (path_ == kStandardOutput) {
    // Borrowed: owned_ stays false, so finish() flushes this stream but leaves it open.
    file_ = standard_output;
    return;
  }
  file_ = std::fopen(path_.c_str(), "wb");
  if (file_ == nullptr) fail(errno);
  owned_ = file_ != nullptr;
}

ReportOutput::~ReportOutput() {
  if (owned_) std::fclose(file_);
}

void ReportOutput::fail(int error) {
  // A stream can fail without setting errno; EIO then keeps failure_ from staying empty.
  if (failure_.empty()) failure_ = std::strerror(error != 0 ? error : EIO);
}

void ReportOutput::write(const std::string& bytes) {
  if (file_ == nullptr || !failure_.empty() || bytes.empty()) return;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) fail(errno);
}

bool ReportOutput::finish() {
  if (file_ != nullptr) {
    errno = 0;
    if (std::fflush(file_) != 0 || std::ferror(file_)) fail(errno);
    if (owned_) {
      // Cleared before fclose so that the destructor cannot close the stream again.
      owned_ = false;
      errno = 0;
      if (std::fclose(file_) != 0) fail(errno);
    }
    file_ = nullptr;
  }
  return failure_.empty();
}
