#pragma once
// Reading the program's text files item by item: text items (quoted or up to the next
// comma or line end), number items (a blank also ends them), and the rest of a line.
// Shared by the settings-file reader, the holder-file reader and the Collection reader
// of vsm-report.
#include <cstddef>
#include <string>

class ItemReader {
 public:
  explicit ItemReader(std::string contents);
  // Reads the whole file; throws FileError with the platform's message when it cannot.
  static ItemReader open(const std::string& path);

  bool at_end() const;
  // Each throws FileError{"Input past end of file"} when nothing is left to read.
  std::string read_text();
  float read_number();
  std::string read_rest_of_line();
  // 1-based line of the next character to be read, for messages.
  int line_number() const;

 private:
  std::string contents_;
  std::size_t position_ = 0;
};
