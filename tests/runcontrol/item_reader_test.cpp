/*
 * Checks how ItemReader splits text into items, first on strings held in memory and then on files
 * opened by path. The three kinds of read (text, number, rest of line) move one shared position,
 * so most tests mix them or repeat them and compare each result in turn. A separate group covers
 * the ends: the end-of-file mark, reads past the end, and paths that cannot be opened, which must
 * give a FileError with an exact message. The last tests feed random bytes, to show that reading
 * always comes to an end, and files that are not regular.
 */
#include "runcontrol/item_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <string>
#include <vector>

#include "core/program_exit.h"
#include "scratch_directory.h"

namespace {
// Asks at_end() before each read, so a FileError here means that the reader promised an item it
// could not give.
std::vector<std::string> all_text_items(const std::string& contents) {
  ItemReader reader(contents);
  std::vector<std::string> items;
  while (!reader.at_end()) items.push_back(reader.read_text());
  return items;
}

TEST(ItemReader, TextItems) {
  using Items = std::vector<std::string>;
  EXPECT_EQ(all_text_items("\"AMO\",\"A, B\",.25\r\n"), (Items{"AMO", "A, B", ".25"}));
  // An unquoted item loses its leading blanks but keeps the trailing ones.
  EXPECT_EQ(all_text_items("  KEY ,value with blanks  \r\n"),
            (Items{"KEY ", "value with blanks  "}));
  EXPECT_EQ(all_text_items("\"Q\"  ,x\r\n"), (Items{"Q", "x"}));
  EXPECT_EQ(all_text_items("\r\nA\r\n"), (Items{"", "A"}));  // an empty line is an empty item
  EXPECT_EQ(all_text_items("a,,b"), (Items{"a", "", "b"}));  // no line end at the file's end
  // A quote left open ends with its line, so it cannot swallow the next one.
  EXPECT_EQ(all_text_items("\"open\r\nnext\r\n"), (Items{"open", "next"}));
  EXPECT_EQ(all_text_items("unix\nline\n"), (Items{"unix", "line"}));
}

TEST(ItemReader, NumberItemsEndAtABlankToo) {
  // The blank ends the 1 as a comma would, so "1 2" gives two items. The x is consumed although it
  // gives 0; otherwise the next read would stay on it and never reach the 5.
  ItemReader reader("1 2,-3.5E1,\"4\",x\r\n5");
  EXPECT_EQ(reader.read_number(), 1.0f);
  EXPECT_EQ(reader.read_number(), 2.0f);
  EXPECT_EQ(reader.read_number(), -35.0f);
  EXPECT_EQ(reader.read_number(), 4.0f);
  EXPECT_EQ(reader.read_number(), 0.0f);  // no leading number
  // The read of x also took the line end, so the count has already moved to 2.
  EXPECT_EQ(reader.line_number(), 2);
  EXPECT_EQ(reader.read_number(), 5.0f);
  EXPECT_TRUE(reader.at_end());
}

TEST(ItemReader, RestOfLineIsVerbatim) {
  ItemReader reader("KEY,  a, \"b\" \r\nKEY\r\nwhole line\r\n");
  EXPECT_EQ(reader.read_text(), "KEY");
  EXPECT_EQ(reader.read_rest_of_line(), "  a, \"b\" ");
  // This item ends with its line, and the read takes the line end as well, so the rest of the line
  // is the whole of the following one.
  EXPECT_EQ(reader.read_text(), "KEY");
  EXPECT_EQ(reader.read_rest_of_line(), "whole line");
  EXPECT_TRUE(reader.at_end());
}

TEST(ItemReader, ReadingPastTheEndIsAFileError) {
  ItemReader reader("A\r\n");
  reader.read_text();
  // All three kinds use the same reader, so a refused read must leave it at the end for the next
  // one to fail in the same way.
  for (int kind = 0; kind < 3; ++kind) {
    try {
      if (kind == 0) reader.read_text();
      if (kind == 1) reader.read_number();
      if (kind == 2) reader.read_rest_of_line();
      ADD_FAILURE() << "no error for read kind " << kind;
    } catch (const FileError& error) {
      EXPECT_EQ(error.message, "Input past end of file");
    }
  }
}

TEST(ItemReader, EndOfFileMarkEndsTheFile) {
  EXPECT_EQ(all_text_items("A,B\r\n\x1a\"C\"\r\n"), (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(ItemReader("\x1a").at_end());
}

// "F.TXT/G.TXT" uses a regular file as a folder, and 300 characters exceed the usual limit of 255
// for one name.
TEST(ItemReader, OpenReadsTheFileAndMapsErrors) {
  ScratchDirectory dir;
  ScratchDirectory::write("F.TXT", "X,Y\r\n");
  EXPECT_EQ(ItemReader::open("F.TXT").read_text(), "X");
  for (const auto& [path, message] :
       std::vector<std::pair<std::string, std::string>>{{"MISSING.TXT", "File not found"},
                                                        {"NODIR/F.TXT", "Path not found"},
                                                        {"F.TXT/G.TXT", "Path not found"},
                                                        {std::string(300, 'N'), "Bad file name"}}) {
    try {
      ItemReader::open(path);
      ADD_FAILURE() << path;
    } catch (const FileError& error) {
      EXPECT_EQ(error.message, message) << path;
    }
  }
}

// Whatever the bytes, every read either returns or throws FileError, and reading to the
// end always ends.
TEST(ItemReader, AnyBytesAreReadToTheEnd) {
  // The fixed seed gives the same 2000 inputs in each run, so a failure can be repeated.
  std::mt19937 random(1996);
  const std::string alphabet = "\"\", \r\n\x1a\t09.-+eEaZ\xf1";
  for (int round = 0; round < 2000; ++round) {
    std::string contents(random() % 40, ' ');
    for (char& c : contents)
      c = random() % 4 == 0 ? static_cast<char>(random() % 256)
                            : alphabet[random() % alphabet.size()];
    ItemReader reader(contents);
    int reads = 0;
    try {
      while (!reader.at_end()) {
        switch (random() % 3) {
          case 0:
            reader.read_text();
            break;
          case 1:
            reader.read_number();
            break;
          default:
            reader.read_rest_of_line();
            break;
        }
        // The contents have at most 39 characters, so a reader that always advances stays below
        // this bound, and one that stands still fails here instead of looping for ever.
        ASSERT_LE(++reads, 41);  // every read takes at least one character
      }
    } catch (const FileError& error) {
      EXPECT_EQ(error.message, "Input past end of file");
    }
    EXPECT_GE(reader.line_number(), 1);
  }
}
// A FIFO would block open() until a writer comes and a device may never end: both are
// refused at once, naming the file.
TEST(ItemReader, OnlyRegularFilesAreRead) {
  ScratchDirectory dir;
  ASSERT_EQ(mkfifo("PIPE.VSM", 0600), 0);
  for (const std::string path : {"PIPE.VSM", "/dev/zero"}) {
    try {
      ItemReader::open(path);
      ADD_FAILURE() << path << " was read";
    } catch (const FileError& e) {
      EXPECT_EQ(e.message, "Not a regular file");
      EXPECT_EQ(e.path, path);
    }
  }
}

}  // namespace
