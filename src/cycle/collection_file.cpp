#include "cycle/collection_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "core/file_errors.h"
#include "core/run_state.h"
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
      if (fd >= 0) ::close(fd);
      ::unlink(name.c_str());
    } else {
      if (fd < 0) fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd >= 0) {
        if (!overwritten.empty()) write_all(fd, overwritten, start);
        if (::ftruncate(fd, former_size) == 0) ::fsync(fd);
        ::close(fd);
      }
    }
    throw file_error(error_number, name);
  }
};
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
  target.fd = ::open(file_name.c_str(), O_RDWR | O_CLOEXEC);
  if (target.fd < 0 && errno == ENOENT) {
    target.fd = ::open(file_name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    target.created = target.fd >= 0;
  }
  if (target.fd < 0) throw file_error(errno, file_name);

  struct stat info {};
  if (::fstat(target.fd, &info) != 0) target.fail(errno);
  target.former_size = info.st_size;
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
