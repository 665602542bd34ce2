#pragma once
// A Collection file read a piece at a time: each piece a run of whole lines (ended by LF,
// or the file's last line), so that a file of any length is reported in bounded memory.
// Nothing after an end-of-file mark (Ctrl-Z) belongs to the file.
#include <cstddef>
#include <optional>
#include <string>

class CollectionChunks {
 public:
  static constexpr std::size_t kChunkBytes = 1 << 20;

  // Throws FileError with the platform's message when the file cannot be opened, and when
  // it is not a regular file.
  explicit CollectionChunks(const std::string& path, std::size_t chunk_bytes = kChunkBytes);
  ~CollectionChunks();
  CollectionChunks(const CollectionChunks&) = delete;
  CollectionChunks& operator=(const CollectionChunks&) = delete;

  // The next piece, about chunk_bytes long or up to the end; none at the end of the file.
  // Throws FileError when reading fails.
  std::optional<std::string> next();

 private:
  std::string path_;
  std::size_t chunk_bytes_;
  int fd_ = -1;
  bool ended_ = false;
  std::string pending_;  // read, not yet handed out: after the last LF
};
