#pragma once
// Reading the program's text files item by item: text items (quoted or up to the next
// comma or line end), number items (a blank also ends them), and the rest of a line.
// Shared by the settings-file reader, the holder-file reader and the Collection reader
// of vsm-report.
#include <cstddef>
#include <string>

// What followed an item: the comma before the next item, the end of its line, the end of
// the file, or something else on the same line (text after a closing quotation mark, a
// second number after a blank), where the next item then starts.
enum class ItemEnd { comma, line_end, file_end, other };

class ItemReader {
 public:
  explicit ItemReader(std::string contents);
  // Reads the whole file; throws FileError with the platform's message when it cannot, and
  // "Not a regular file" for a FIFO or a device. The errors of reading it then name the file.
  static ItemReader open(const std::string& path);

  bool at_end() const;
  // Each throws FileError{"Input past end of file"} when nothing is left to read.
  std::string read_text();
  float read_number();
  std::string read_rest_of_line();
  // 1-based line of the next character to be read, for messages.
  int line_number() const;

  // The last text or number item read: its characters (without quotation marks; for a
  // number, the characters it was converted from) and what followed it. For checking a
  // file's layout; reading does not depend on them.
  const std::string& last_item_text() const { return last_item_text_; }
  ItemEnd last_item_end() const { return last_item_end_; }

 private:
  std::string read_item(bool number);

  std::string contents_;
  std::string path_;  // empty for contents not read from a file
  std::size_t position_ = 0;
  std::string last_item_text_;
  ItemEnd last_item_end_ = ItemEnd::line_end;
  // line_number() counts forward from where it last stopped: reading only moves forward.
  mutable std::size_t counted_to_ = 0;
  mutable int counted_lines_ = 1;
};
