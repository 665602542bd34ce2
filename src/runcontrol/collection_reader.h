#pragma once
// Reading a Collection file line by line, with the item rules of the program's readers: the
// tag as a text item in upper case (a to z only); after "AMO" the name (text), the mass
// (number) and the date (text); after "REM" and "HIS" four numbers (H, dH, M, dM); after an
// empty text nothing; after any other tag the rest of the line, ignored. The holder-file
// reader and vsm-report both read through it.
#include <array>
#include <string>
#include <vector>

#include "runcontrol/item_reader.h"

enum class CollectionTag { sample, remanence, hysteresis, empty, other };

// One item after the tag as it stood in the file.
struct CollectionItem {
  std::string text;  // without quotation marks; for a number, the characters it was read from
  ItemEnd end = ItemEnd::line_end;
};

struct CollectionLine {
  CollectionTag kind = CollectionTag::empty;
  std::string tag;  // as read, upper-cased
  ItemEnd tag_end = ItemEnd::line_end;
  int line = 1;  // line of the file on which the tag starts
  // "AMO": the Sample.
  std::string name;
  float mass = 0;    // g
  std::string date;  // dd/mm/yyyy as written
  // "REM", "HIS": H (mT), dH (mT), M (uAm2), dM (uAm2).
  std::array<float, 4> values{};
  // The items read after the tag, in order (none for an empty or other tag).
  std::vector<CollectionItem> items;
  // Line by line only: what stood on the line after the items its tag takes (empty when
  // nothing did), and whether the tag's items were all there.
  std::string left_over;
  bool all_items = true;

  // Every item the tag takes was there, each but the last followed by a comma, the last
  // by the end of its line (or of the file), and nothing was left over.
  bool ended_cleanly() const;
};

class CollectionReader {
 public:
  enum class Mode {
    // As the holder file is read: a line with too few items takes the missing ones from
    // the lines that follow, a file that ends inside a line is "Input past end of file".
    item_rules,
    // For checking a file: a line's items stop at its line end, and whatever stands after
    // the items its tag takes is read with it as left_over, so the next line is read on
    // its own whatever this one held. Never throws.
    line_by_line,
  };

  explicit CollectionReader(ItemReader& reader, Mode mode = Mode::item_rules);

  bool at_end() const { return reader_.at_end(); }
  // The next line. item_rules: throws FileError{"Input past end of file"} when the file
  // ends before the items the tag takes.
  CollectionLine read_line();

 private:
  // Whether another item of the current line may be read.
  bool can_read_item(const CollectionLine& line) const;
  std::string read_text_item(CollectionLine& line);
  float read_number_item(CollectionLine& line);
  void read_left_over(CollectionLine& line);

  ItemReader& reader_;
  Mode mode_;
};
