#include "cycle/collection_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "core/file_errors.h"
#include "core/run_state.h"
#include "core/written_file_flags.h"
#include "numeric/number_text.h"
#include "numeric/round_decimals.h"

namespace {
constexpr const char* kLineEnd = "\r\n";
constexpr int kStoredSegments = 3;  // Segments 4 and 5 are mirror images of 2 and 3
constexpr int kMaxPoints = 20;
// A DOS end-of-file mark (Ctrl-Z) near the end of an existing file: the record goes in
// its place, as an appending DOS program would write it.
constexpr char kEndOfFileMark = '\x1a';
constexpr off_t kEndOfFileMarkWindow = 128;

std::string quoted(const std::string& text) {
  return '"' + text + '"';
}

std::string number_item(float value) {
  return number_text(round_decimals(value, 2));
}

void append_points(std::string& out, const char* tag, const PointTable& table) {
  for (int s = 1; s <= kStoredSegments; ++s) {
    for (int p = 1; p <= stored_count(table, s); ++p) {
      out += quoted(tag);
      for (const PointTable::Column* column :
           {&table.field, &table.field_spread, &table.moment, &table.moment_error}) {
        out += ',';
        out += number_item((*column)[s][p]);
      }
      out += kLineEnd;
    }
  }
}

bool write_all(int fd, const std::string& bytes, off_t at) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      if (wrote == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// The file being appended to and what it takes to give it back its former contents.
struct AppendTarget {
  explicit AppendTarget(const std::string& file_name) : name(file_name) {}

  const std::string& name;
  int fd = -1;
  bool created = false;
  off_t former_size = 0;
  off_t start = 0;          // where the record goes
  std::string overwritten;  // former bytes from start to the end

  // Cuts the file back to what it was (or removes it when this append created it) and
  // throws the platform's message for the error that stopped the append.
  [[noreturn]] void fail(int error_number) {
    if (created) {
      // Removed while still locked: a writer waiting for the lock then sees it gone.
      ::unlink(name.c_str());
      if (fd >= 0) ::close(fd);
    } else {
      if (fd < 0) fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC | written_file_flags());
      if (fd >= 0) {
        if (!overwritten.empty()) write_all(fd, overwritten, start);
        if (::ftruncate(fd, former_size) == 0) ::fsync(fd);
        ::close(fd);
      }
    }
    throw file_error(error_number, name);
  }
};

// Opens the file (creating it when absent) and takes its exclusive lock: every append of
// every program goes through here, so two programs writing one file take turns, and each
// finds the end under the lock. A file removed before the lock came (by a writer that had
// just created it and failed) is opened again. Returns its size.
off_t open_locked(AppendTarget& target) {
  const int flags = O_RDWR | O_CLOEXEC | written_file_flags();
  for (;;) {
    target.created = false;
    target.fd = ::open(target.name.c_str(), flags);
    if (target.fd < 0 && errno == ENOENT) {
      target.fd = ::open(target.name.c_str(), flags | O_CREAT | O_EXCL, 0666);
      target.created = target.fd >= 0;
      if (target.fd < 0 && errno == EEXIST) continue;  // another writer made it just now
    }
    if (target.fd < 0) throw file_error(errno, target.name);
    while (::flock(target.fd, LOCK_EX) != 0)
      if (errno != EINTR) target.fail(errno);
    struct stat info {};
    if (::fstat(target.fd, &info) != 0) target.fail(errno);
    if (info.st_nlink > 0) return info.st_size;
    ::close(target.fd);
  }
}
}  // namespace

int stored_count(const PointTable& table, int segment) {
  const float count = table.moment[segment][0];
  if (!(count >= 1)) return 0;
  return std::min(static_cast<int>(count), kMaxPoints);
}

std::string sample_record(const RunState& state, const std::string& record_date) {
  std::string out = quoted("AMO") + ',' + quoted(state.sample_name) + ',' +
                    number_item(state.sample_mass) + ',' + quoted(record_date) + kLineEnd;
  append_points(out, "REM", state.remanence_table);
  append_points(out, "HIS", state.hysteresis_table);
  return out;
}

void append_record(const std::string& file_name, const std::string& given_record,
                   AppendStart append_start) {
  AppendTarget target(file_name);
  target.former_size = open_locked(target);
  target.start = target.former_size;

  const off_t window = std::min(target.former_size, kEndOfFileMarkWindow);
  if (window > 0) {
    std::string tail(static_cast<std::size_t>(window), '\0');
    const ssize_t got = ::pread(target.fd, tail.data(), tail.size(), target.former_size - window);
    if (got < 0) target.fail(errno);
    tail.resize(static_cast<std::size_t>(got));
    if (const auto mark = tail.find(kEndOfFileMark); mark != std::string::npos) {
      target.start = target.former_size - window + static_cast<off_t>(mark);
      target.overwritten = tail.substr(mark);
    }
  }

  std::string fresh_line_record;
  const std::string* record = &given_record;
  if (append_start == AppendStart::fresh_line && target.start > 0) {
    char last = '\n';
    if (::pread(target.fd, &last, 1, target.start - 1) < 0) target.fail(errno);
    if (last != '\n') record = &(fresh_line_record = "\n" + given_record);
  }

  const off_t end = target.start + static_cast<off_t>(record->size());
  if (!write_all(target.fd, *record, target.start)) target.fail(errno);
  if (end < target.former_size && ::ftruncate(target.fd, end) != 0) target.fail(errno);
  if (::fsync(target.fd) != 0) target.fail(errno);
  const int fd = target.fd;
  target.fd = -1;
  if (::close(fd) != 0) target.fail(errno);
}
