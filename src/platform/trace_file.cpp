#include "platform/trace_file.h"

#include <fcntl.h>
#include <zlib.h>

#include <fstream>
#include <string_view>

#include "platform/zstd_trace_buffer.h"

namespace {

// A stream buffer that compresses into a gzip file. Each sync (the trace's flush between
// sequences) finishes the gzip member, so everything written so far can be read back even
// if the program never closes the file.
class GzipBuffer : public std::streambuf {
 public:
  explicit GzipBuffer(gzFile file) : file_(file) {}
  ~GzipBuffer() override { close(); }
  GzipBuffer(const GzipBuffer&) = delete;
  GzipBuffer& operator=(const GzipBuffer&) = delete;

  bool close() {
    if (file_ == nullptr) return ok_;
    ok_ = gzclose(file_) == Z_OK && ok_;
    file_ = nullptr;
    return ok_;
  }

 protected:
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    if (!ok_ || count <= 0) return ok_ ? count : 0;
    const int written = gzwrite(file_, text, static_cast<unsigned>(count));
    ok_ = written == count;
    return ok_ ? count : 0;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }
  int sync() override {
    if (ok_) ok_ = gzflush(file_, Z_FINISH) == Z_OK;
    return ok_ ? 0 : -1;
  }

 private:
  gzFile file_;
  bool ok_ = true;
};

bool ends_with(std::string_view path, std::string_view suffix) {
  return path.size() > suffix.size() && path.substr(path.size() - suffix.size()) == suffix;
}

}  // namespace

TraceFile::TraceFile() : stream_(nullptr) {}

TraceFile::~TraceFile() {
  close();
}

bool TraceFile::open(const std::string& path) {
  close();
  zstd_ = ends_with(path, ".zst");
  compressed_ = zstd_ || ends_with(path, ".gz");
  if (zstd_) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    buffer_ = make_zstd_trace_buffer(fd);
    if (!buffer_) return false;
  } else if (compressed_) {
    const gzFile file = gzopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    buffer_ = std::make_unique<GzipBuffer>(file);
  } else {
    auto file = std::make_unique<std::filebuf>();
    if (file->open(path, std::ios::out | std::ios::binary | std::ios::trunc) == nullptr)
      return false;
    buffer_ = std::move(file);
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
    ok = static_cast<std::filebuf*>(buffer_.get())->close() != nullptr && ok;
  stream_.rdbuf(nullptr);
  buffer_.reset();
  return ok;
}
