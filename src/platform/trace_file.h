#pragma once
// The file behind --trace: plain text, or gzip-compressed with zlib when its name ends in
// ".gz". The port trace flushes it after every converter sequence; a compressed trace then
// ends a gzip member, built in memory and handed to the file in one write, so the file on
// disk is always whole members up to the last finished sequence (a killed program loses at
// most the one under way, and anything appended after it as a member of its own reads
// on). zcat reads the members as one text. Created as output_file.h says.
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

class TraceFile {
 public:
  TraceFile();
  ~TraceFile();
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  // Creates (truncates) the file; false when it cannot be created.
  bool open(const std::string& path);
  bool is_open() const { return buffer_ != nullptr; }
  // gzip-compressed: the port trace then holds each sequence until it ends, so that every
  // member on disk is whole.
  bool compressed() const { return compressed_; }
  std::ostream& stream() { return stream_; }
  // No write has failed so far.
  bool good() const { return stream_.good(); }
  // Writes what is left and closes the file; false when any write failed.
  bool close();

 private:
  std::unique_ptr<std::streambuf> buffer_;
  bool compressed_ = false;
  std::ostream stream_;
};
