/*
 * Cuts a file into pieces that end at an LF, keeping what follows the last LF in pending_ for the
 * next call. At the end of the file, or at the mark, the rest goes out as the last piece.
 */
#include "vsm-report/collection_chunks.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/file_errors.h"
#include "vsm-report/regular_file.h"

namespace {
constexpr char kEndOfFileMark = '\x1a';
}  // namespace

CollectionChunks::CollectionChunks(const std::string& path, std::size_t chunk_bytes)
    : path_(path), chunk_bytes_(chunk_bytes) {
  fd_ = open_regular_file(path);
}

CollectionChunks::~CollectionChunks() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> CollectionChunks::next() {
  std::string buffer(chunk_bytes_, '\0');
  while (!ended_) {
    const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      throw file_error(errno, path_);
    }
    if (got == 0) {
      ended_ = true;
      break;
    }
    pending_.append(buffer.data(), static_cast<std::size_t>(got));
    if (const auto mark = pending_.find(kEndOfFileMark); mark != std::string::npos) {
      pending_.resize(mark);
      ended_ = true;
      break;
    }
    if (pending_.size() < chunk_bytes_) continue;
    const auto last_line_end = pending_.rfind('\n');
    // A line longer than a chunk has no LF to cut at, so pending_ grows until one comes.
    if (last_line_end == std::string::npos) continue;
    std::string piece = pending_.substr(0, last_line_end + 1);
    pending_.erase(0, last_line_end + 1);
    return piece;
  }
  if (pending_.empty()) return std::nullopt;
  // Leaves pending_ empty, so that the next call returns none.
  return std::exchange(pending_, std::string{});
}
