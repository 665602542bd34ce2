// A Collection file read in pieces of whole lines: the pieces join to the file up to its
// end-of-file mark, and records and line numbers run on across them.
#include "vsm-report/collection_chunks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/program_exit.h"
#include "support/worked_example.h"
#include "vsm-report/collection_report.h"

namespace {
namespace fs = std::filesystem;

struct Chunks : ::testing::Test {
  fs::path file;
  Chunks() {
    std::string pattern = (fs::temp_directory_path() / "vsm-chunks-XXXXXX").string();
    file = fs::path(mkdtemp(pattern.data())) / "C.VSM";
  }
  ~Chunks() override { fs::remove_all(file.parent_path()); }
  void write(const std::string& text) const { std::ofstream(file, std::ios::binary) << text; }
};

TEST_F(Chunks, PiecesOfWholeLinesUpToTheEndOfFileMark) {
  // Lines of every end the readers take; a last line without one; then Ctrl-Z and rubbish.
  const std::string text = "\"AMO\",\"A\",1,\"x\"\r\nab\rcd\n" + std::string(40, 'z') + "\r\nend";
  write(text + "\x1a\"HIS\",1,2,3,4\r\n");
  for (const std::size_t size : {1u, 7u, 64u, 4096u}) {
    CollectionChunks chunks(file.string(), size);
    std::string joined;
    while (auto piece = chunks.next()) {
      joined += *piece;
      if (joined.size() < text.size()) {
        EXPECT_EQ(piece->back(), '\n') << size;
      }
    }
    EXPECT_EQ(joined, text) << size;
  }
  EXPECT_THROW(CollectionChunks((file.parent_path() / "NONE.VSM").string()), FileError);
}

TEST_F(Chunks, ALongFileKeepsItsRecordsAndLineNumbersAcrossPieces) {
  // About 1.5 pieces of the worked example, then a damaged line.
  std::string text;
  int records = 0;
  while (text.size() < CollectionChunks::kChunkBytes * 3 / 2) {
    text += kWorkedExample;
    ++records;
  }
  write(text + "\"AMO\",\"LAST\",1,\"01/01/2000\"\r\n\"HIS\",1,2\r\n");
  std::vector<ReportIssue> issues;
  const auto found = read_collection(file.string(), 3, issues);
  ASSERT_EQ(found.size(), static_cast<std::size_t>(records + 1));
  for (int i = 0; i < records; ++i) {
    EXPECT_EQ(found[i].first_line, 12 * i + 1);
    EXPECT_EQ(found[i].split, SplitMethod::counts) << i;
  }
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].line, 12 * records + 2);
}
}  // namespace
