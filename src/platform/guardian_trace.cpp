#include "platform/guardian_trace.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
// A context in memory given to it, which then allocates nothing: among zstd's advanced
// functions, declared only on request (zstd.h may be included again for them).
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>

#include <cerrno>
#include <new>
#include <system_error>
#include <utility>

#include "core/written_file_flags.h"
#include "instrument/port_map.h"
#include "instrument/trace_line.h"

namespace {
// Room for the guardian's few hundred lines, drained when full all the same.
constexpr std::size_t kLineBufferBytes = 64 * 1024;
constexpr std::size_t kCompressedBufferBytes = 64 * 1024;
// 15 bits of window, plus 16: a gzip header and trailer around the deflate stream.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kMemoryLevel = 8;

// The controller's level for its frames.
constexpr int kZstdLevel = 1;

bool ends_with(const std::string& path, const std::string& suffix) {
  return path.size() >= suffix.size() &&
         path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}  // namespace

GuardianTrace::GuardianTrace(PortIo& inner, const std::string& path, std::function<double()> now_s)
    : inner_(inner),
      now_s_(std::move(now_s)),
      path_(path),
      gzip_(ends_with(path, ".gz")),
      lines_(kLineBufferBytes),
      compressed_(gzip_ ? kCompressedBufferBytes : 0) {
  void* shared = mmap(nullptr, sizeof(TraceWholeBytes), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED)
    throw std::system_error(errno, std::generic_category(), "memory shared for " + path);
  controller_whole_bytes_ = new (shared) TraceWholeBytes(-1);
  if (gzip_ && deflateInit2(&zlib_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits,
                            kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::system_error(ENOMEM, std::generic_category(), "zlib for " + path);
  if (ends_with(path, ".zst")) {
    // A static context: compressing in it allocates nothing.
    zstd_memory_.resize(ZSTD_estimateCCtxSize(kZstdLevel));
    compressed_.resize(ZSTD_compressBound(kLineBufferBytes));
    zstd_ = ZSTD_initStaticCCtx(zstd_memory_.data(), zstd_memory_.size());
    if (zstd_ == nullptr)
      throw std::system_error(ENOMEM, std::generic_category(), "zstd for " + path);
  }
}

// The controller creates the trace file, after it has given up root: the guardian opens it
// only when it has lines to add (a system call, no allocation), and never creates it. Read
// access too on a regular file, to see whether the controller was cut off in the middle of
// a line; never on a FIFO, where it would make the guardian a reader. Never waiting
// either: a pipe nobody empties must not keep the guardian from its end.
void GuardianTrace::open_file() {
  struct stat info {};
  const bool regular = ::stat(path_.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  fd_ = ::open(path_.c_str(), (regular ? O_RDWR : O_WRONLY) | O_APPEND | O_NONBLOCK | O_CLOEXEC |
                                  written_file_flags());
  if (fd_ < 0) failed_ = true;
  if (!gzip_ && zstd_ == nullptr) {
    end_cut_line();
    return;
  }
  // A member or frame torn by the kill is cut off, so that the guardian's own reads on.
  const std::int64_t whole = controller_whole_bytes_->load();
  if (fd_ >= 0 && regular && whole >= 0 && info.st_size > whole) {
    while (::ftruncate(fd_, whole) != 0 && errno == EINTR) {
    }
  }
}

GuardianTrace::~GuardianTrace() {
  if (gzip_) deflateEnd(&zlib_);
  if (fd_ >= 0) ::close(fd_);
  controller_whole_bytes_->~TraceWholeBytes();
  munmap(controller_whole_bytes_, sizeof(TraceWholeBytes));
}

std::uint8_t GuardianTrace::read_port(std::uint16_t port) {
  const std::uint8_t value = inner_.read_port(port);
  if (port == io_port::kSystemControl) {
    if (run_count_ != 0 && value == run_value_) {
      ++run_count_;
      return value;
    }
    end_read_run();
    run_start_s_ = now_s_();
    run_value_ = value;
    run_count_ = 1;
    return value;
  }
  end_read_run();
  add_line(now_s_(), "in", port, value, 1);
  return value;
}

void GuardianTrace::write_port(std::uint16_t port, std::uint8_t value) {
  inner_.write_port(port, value);
  end_read_run();
  add_line(now_s_(), "out", port, value, 1);
}

void GuardianTrace::mask_interrupts() {
  inner_.mask_interrupts();
  end_read_run();
  add_line(now_s_(), "cli", 0, 0, 1);
}

void GuardianTrace::unmask_interrupts() {
  inner_.unmask_interrupts();
  end_read_run();
  add_line(now_s_(), "sti", 0, 0, 1);
}

void GuardianTrace::end_read_run() {
  if (run_count_ == 0) return;
  add_line(run_start_s_, "in", io_port::kSystemControl, run_value_, run_count_);
  run_count_ = 0;
}

void GuardianTrace::add_line(double seconds, const char* kind, std::uint16_t port,
                             std::uint8_t value, std::uint64_t count) {
  if (lines_.size() - used_ < kTraceLineMaxChars) drain(false);
  used_ += format_trace_line(lines_.data() + used_, seconds, kind, port, value, count);
}

bool GuardianTrace::finish() {
  end_read_run();
  drain(true);
  return !failed_;
}

// A controller killed while writing leaves half a line: the guardian's lines start on a
// line of their own.
void GuardianTrace::end_cut_line() {
  struct stat info {};
  char last = '\n';
  if (fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
      ::pread(fd_, &last, 1, info.st_size - 1) == 1 && last != '\n')
    write_all("\n", 1);
}

void GuardianTrace::drain(bool end_member) {
  if (!started_) open_file();
  started_ = true;
  if (zstd_ != nullptr) {
    drain_zstd_frame();
    return;
  }
  if (!gzip_) {
    write_all(lines_.data(), used_);
    used_ = 0;
    return;
  }
  if (member_ended_) return;
  zlib_.next_in = reinterpret_cast<Bytef*>(lines_.data());
  zlib_.avail_in = static_cast<uInt>(used_);
  for (;;) {
    zlib_.next_out = compressed_.data();
    zlib_.avail_out = static_cast<uInt>(compressed_.size());
    const int result = deflate(&zlib_, end_member ? Z_FINISH : Z_NO_FLUSH);
    write_all(compressed_.data(), compressed_.size() - zlib_.avail_out);
    if (result == Z_STREAM_END) {
      member_ended_ = true;
      break;
    }
    if (result != Z_OK && result != Z_BUF_ERROR) {
      failed_ = true;
      break;
    }
    if (!end_member && zlib_.avail_in == 0 && zlib_.avail_out != 0) break;
  }
  used_ = 0;
}

// Each drain is a frame of its own: a zstd file may be a series of frames.
void GuardianTrace::drain_zstd_frame() {
  if (used_ == 0) return;
  const std::size_t size = ZSTD_compressCCtx(zstd_, compressed_.data(), compressed_.size(),
                                             lines_.data(), used_, kZstdLevel);
  if (ZSTD_isError(size))
    failed_ = true;
  else
    write_all(compressed_.data(), size);
  used_ = 0;
}

void GuardianTrace::write_all(const void* data, std::size_t bytes) {
  const char* p = static_cast<const char*>(data);
  while (bytes > 0 && fd_ >= 0) {
    const ssize_t n = ::write(fd_, p, bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      return;
    }
    p += n;
    bytes -= static_cast<std::size_t>(n);
  }
}
