#pragma once
// The file behind --trace: plain text, gzip-compressed with zlib when its name ends in
// ".gz", zstd-compressed when it ends in ".zst". The port trace flushes it after every
// converter sequence; a compressed trace then ends a gzip member or a zstd frame, built in
// memory and handed to the file in one write, so the file on disk is always whole members
// or frames up to the last finished sequence (a killed program loses at most the one under
// way, and anything appended after it as a member or frame of its own reads on). zcat and
// zstdcat read the members or frames as one text. Created as output_file.h says.
//
// A write to a file can still end short when the writer is killed in it (the kernel stops
// between pages): the bytes of whole members or frames are published after each write, in
// memory the guardian shares, and the guardian cuts the file back to them before it
// appends its own.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

// The bytes of whole members or frames on disk; -1 while no compressed trace publishes them.
using TraceWholeBytes = std::atomic<std::int64_t>;

// Hands a member or frame to fd in one write; once it is all written, adds it to written and
// publishes that in whole_bytes, when given. False when the write failed.
bool write_whole_and_publish(int fd, const void* data, std::size_t size, std::int64_t& written,
                             TraceWholeBytes* whole_bytes);

class TraceFile {
 public:
  TraceFile();
  ~TraceFile();
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  // Creates (truncates) the file; false when it cannot be created. A compressed trace
  // publishes its whole bytes in whole_bytes, when given.
  bool open(const std::string& path, TraceWholeBytes* whole_bytes = nullptr);
  bool is_open() const { return buffer_ != nullptr; }
  // gzip- or zstd-compressed: the port trace then holds each sequence until it ends, so
  // that every member or frame on disk is whole.
  bool compressed() const { return compressed_; }
  std::ostream& stream() { return stream_; }
  // No write has failed so far.
  bool good() const { return stream_.good(); }
  // Writes what is left and closes the file; false when any write failed.
  bool close();

 private:
  std::unique_ptr<std::streambuf> buffer_;
  bool compressed_ = false;
  bool zstd_ = false;
  std::ostream stream_;
};
