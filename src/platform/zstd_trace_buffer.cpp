/*
 * Gathers trace text in memory and compresses it into a frame at each sync and at close. Nothing
 * is compressed in between, so memory use grows with the text written between two syncs. The first
 * failed compression or write clears ok_ for good: later text is refused, and sync and close
 * report the failure.
 */
#include "platform/zstd_trace_buffer.h"

#include <unistd.h>
#include <zstd.h>

#include <string>
#include <vector>

namespace {

// The fastest level: a trace of an instrument hour is some 200 MB of text.
constexpr int kLevel = 1;

class ZstdTraceBuffer : public std::streambuf {
 public:
  ZstdTraceBuffer(int fd, ZSTD_CCtx* context, TraceWholeBytes* whole_bytes)
      : fd_(fd), context_(context), whole_bytes_(whole_bytes) {}
  ~ZstdTraceBuffer() override { close(); }
  ZstdTraceBuffer(const ZstdTraceBuffer&) = delete;
  ZstdTraceBuffer& operator=(const ZstdTraceBuffer&) = delete;

  // May be called again: fd_ of -1 marks the buffer as closed, so the destructor after an explicit
  // close frees nothing twice.
  bool close() {
    if (fd_ < 0) return ok_;
    end_frame();
    ZSTD_freeCCtx(context_);
    // ::close stands first so that the descriptor is released even when ok_ is already false.
    ok_ = ::close(fd_) == 0 && ok_;
    fd_ = -1;
    return ok_;
  }

 protected:
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    if (!ok_ || count <= 0) return ok_ ? count : 0;
    text_.append(text, static_cast<std::size_t>(count));
    return count;
  }
  // No put area is ever set, so single characters arrive here one by one.
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }
  int sync() override {
    end_frame();
    return ok_ ? 0 : -1;
  }

 private:
  // A frame with no text is not written.
  void end_frame() {
    if (!ok_ || text_.empty()) return;
    // Sized for the worst case, so incompressible text still fits.
    frame_.resize(ZSTD_compressBound(text_.size()));
    const std::size_t size = ZSTD_compressCCtx(context_, frame_.data(), frame_.size(), text_.data(),
                                               text_.size(), kLevel);
    // On an error, size holds an error code; the short circuit keeps it from being used as a
    // length.
    ok_ = !ZSTD_isError(size) &&
          write_whole_and_publish(fd_, frame_.data(), size, written_, whole_bytes_);
    text_.clear();
  }

  int fd_;
  ZSTD_CCtx* context_;
  TraceWholeBytes* whole_bytes_;
  std::int64_t written_ = 0;
  std::string text_;
  std::vector<char> frame_;
  bool ok_ = true;
};

}  // namespace

std::unique_ptr<std::streambuf> make_zstd_trace_buffer(int fd, TraceWholeBytes* whole_bytes) {
  ZSTD_CCtx* context = ZSTD_createCCtx();
  if (context == nullptr) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<ZstdTraceBuffer>(fd, context, whole_bytes);
}

// The cast is unchecked.
bool close_zstd_trace_buffer(std::streambuf& buffer) {
  return static_cast<ZstdTraceBuffer&>(buffer).close();
}
