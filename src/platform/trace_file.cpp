#include "platform/trace_file.h"

#include <unistd.h>
#include <zlib.h>

#include <ext/stdio_filebuf.h>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/output_file.h"
#include "platform/whole_write.h"
#include "platform/zstd_trace_buffer.h"

namespace {

// Level 6, 15 bits of window plus 16: a gzip header and trailer around each member.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kMemoryLevel = 8;
constexpr std::size_t kOutputChunkBytes = 16 * 1024;

// A stream buffer that compresses into a gzip file, one member at a time. The member is
// built in memory; each sync (the trace's flush after every converter sequence) ends it
// and hands it to the file in one write, so a kill leaves whole members only and anything
// appended after them (the guardian's own member) reads on.
class GzipBuffer : public std::streambuf {
 public:
  // Takes fd. Throws std::system_error when zlib cannot be set up.
  GzipBuffer(int fd, TraceWholeBytes* whole_bytes) : fd_(fd), whole_bytes_(whole_bytes) {
    if (deflateInit2(&zlib_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kMemoryLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
      ::close(fd_);
      throw std::system_error(ENOMEM, std::generic_category(), "zlib for the trace");
    }
  }
  ~GzipBuffer() override { close(); }
  GzipBuffer(const GzipBuffer&) = delete;
  GzipBuffer& operator=(const GzipBuffer&) = delete;

  bool close() {
    if (fd_ < 0) return ok_;
    end_member();
    deflateEnd(&zlib_);
    ok_ = ::close(fd_) == 0 && ok_;
    fd_ = -1;
    return ok_;
  }

 protected:
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    if (!ok_ || count <= 0) return ok_ ? count : 0;
    deflate_into_member(text, static_cast<std::size_t>(count), Z_NO_FLUSH);
    return ok_ ? count : 0;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }
  int sync() override {
    end_member();
    return ok_ ? 0 : -1;
  }

 private:
  void deflate_into_member(const char* text, std::size_t count, int flush) {
    zlib_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text));
    zlib_.avail_in = static_cast<uInt>(count);
    for (;;) {
      const std::size_t used = member_.size();
      member_.resize(used + kOutputChunkBytes);
      zlib_.next_out = member_.data() + used;
      zlib_.avail_out = static_cast<uInt>(kOutputChunkBytes);
      const int result = deflate(&zlib_, flush);
      member_.resize(member_.size() - zlib_.avail_out);
      if (result == Z_STREAM_END) return;
      if (result != Z_OK && result != Z_BUF_ERROR) {
        ok_ = false;
        return;
      }
      if (zlib_.avail_in == 0 && zlib_.avail_out != 0 && flush == Z_NO_FLUSH) return;
    }
  }

  // A member with no text is not written.
  void end_member() {
    if (!ok_ || zlib_.total_in == 0) return;
    deflate_into_member(nullptr, 0, Z_FINISH);
    if (ok_)
      ok_ = write_whole_and_publish(fd_, member_.data(), member_.size(), written_, whole_bytes_);
    member_.clear();
    deflateReset(&zlib_);
  }

  int fd_;
  TraceWholeBytes* whole_bytes_;
  std::int64_t written_ = 0;
  z_stream zlib_{};
  std::vector<unsigned char> member_;
  bool ok_ = true;
};

bool ends_with(std::string_view path, std::string_view suffix) {
  return path.size() > suffix.size() && path.substr(path.size() - suffix.size()) == suffix;
}

}  // namespace

bool write_whole_and_publish(int fd, const void* data, std::size_t size, std::int64_t& written,
                             TraceWholeBytes* whole_bytes) {
  if (!write_whole(fd, data, size)) return false;
  written += static_cast<std::int64_t>(size);
  if (whole_bytes != nullptr) whole_bytes->store(written);
  return true;
}

TraceFile::TraceFile() : stream_(nullptr) {}

TraceFile::~TraceFile() {
  close();
}

bool TraceFile::open(const std::string& path, TraceWholeBytes* whole_bytes) {
  close();
  zstd_ = ends_with(path, ".zst");
  compressed_ = zstd_ || ends_with(path, ".gz");
  const int fd = create_output_file(path);
  if (fd < 0) return false;
  if (compressed_ && whole_bytes != nullptr) whole_bytes->store(0);
  if (zstd_) {
    buffer_ = make_zstd_trace_buffer(fd, whole_bytes);
    if (!buffer_) return false;
  } else if (compressed_) {
    buffer_ = std::make_unique<GzipBuffer>(fd, whole_bytes);
  } else {
    buffer_ = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, std::ios::out);
  }
  stream_.rdbuf(buffer_.get());
  stream_.clear();
  return true;
}

bool TraceFile::close() {
  if (!buffer_) return true;
  stream_.flush();
  bool ok = !stream_.fail();
  if (zstd_)
    ok = close_zstd_trace_buffer(*buffer_) && ok;
  else if (auto* gzip = dynamic_cast<GzipBuffer*>(buffer_.get()))
    ok = gzip->close() && ok;
  else
    ok = static_cast<__gnu_cxx::stdio_filebuf<char>*>(buffer_.get())->close() != nullptr && ok;
  stream_.rdbuf(nullptr);
  buffer_.reset();
  return ok;
}
