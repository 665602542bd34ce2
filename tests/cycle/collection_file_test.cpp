/*
 * Checks the text written for a measured sample and how that text is appended to a collection
 * file, byte by byte. One group of tests fills the point tables of a RunState and compares the
 * string from sample_record with literal records. The other appends strings through append_record
 * to real files in a temporary directory, then reads them back whole. Failures are compared by the
 * message carried in FileError, and by what is left on disk afterwards.
 */
#include "cycle/collection_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/program_exit.h"
#include "core/run_state.h"
#include "support/file_size_limit.h"
#include "support/worked_example.h"

namespace {
namespace fs = std::filesystem;

// The four values stand in the order a record line prints them: {1000, 0, 1200, 0.5f} comes out as
// 1000,0,1200,.5.
struct Point {
  float h, dh, m, dm;
};

// Slot 0 of the moment row holds the number of points, so the points themselves start at slot 1:
// points[0] goes to index 1. Slots past the new count keep what they held.
void set_segment(PointTable& table, int segment, const std::vector<Point>& points) {
  table.moment[segment][0] = static_cast<float>(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const int p = static_cast<int>(i) + 1;
    table.field[segment][p] = points[i].h;
    table.field_spread[segment][p] = points[i].dh;
    table.moment[segment][p] = points[i].m;
    table.moment_error[segment][p] = points[i].dm;
  }
}

// The Sample of the worked example, stored with more digits than the file keeps.
RunState worked_example() {
  RunState s;
  s.sample_name = "AMOSTRA 1";
  s.sample_mass = 0.2549f;
  set_segment(s.remanence_table, 1,
              {{-0.001f, 0.0249f, 0.04f, 0.01f}, {199.874f, 0.03f, 12.5f, 0.02f}});
  set_segment(s.remanence_table, 2, {{499.62f, 0.05f, 40.1f, 0.03f}});
  set_segment(s.remanence_table, 3,
              {{0.02f, 0.01f, 39.87f, 0.02f}, {-199.91f, 0.04f, -5.2f, 0.02f}});
  set_segment(s.hysteresis_table, 1, {{0.01f, 0.01f, 1.2f, 0.01f}, {199.85f, 0.02f, 80.3f, 0.02f}});
  set_segment(s.hysteresis_table, 2,
              {{499.71f, 0.04f, 150.2149f, 0.03f}, {199.9f, 0.03f, 95.4f, 0.02f}});
  set_segment(s.hysteresis_table, 3,
              {{0.004f, 0.02f, 40.5f, 0.01f}, {-199.9f, 0.03f, -60.1f, 0.02f}});
  // Segments 4 and 5 hold the mirror points; they are never written.
  set_segment(s.hysteresis_table, 4, {{-499.7f, 0.04f, -150.2f, 0.03f}});
  set_segment(s.remanence_table, 5, {{1, 1, 1, 1}});
  return s;
}

TEST(SampleRecord, WorkedExampleByteForByte) {
  EXPECT_EQ(sample_record(worked_example(), "05/03/1996"), kWorkedExample);
}

// The table left unfilled must give no line at all, and numbers below one lose their leading zero,
// so -0.05 prints as -.05.
TEST(SampleRecord, OnlyTheBlocksOfTheMeasuredKinds) {
  RunState remanence_only;
  remanence_only.sample_name = "R";
  remanence_only.sample_mass = -0.05f;  // a holder heavier than the total
  set_segment(remanence_only.remanence_table, 2, {{1000, 0, 1200, 0.5f}});
  EXPECT_EQ(sample_record(remanence_only, "01/12/2024"),
            "\"AMO\",\"R\",-.05,\"01/12/2024\"\r\n\"REM\",1000,0,1200,.5\r\n");

  // The mass is left at its default and prints as 0; the comma in the name stays inside the quotes
  // and splits no field.
  RunState hysteresis_only;
  hysteresis_only.sample_name = "H, 2";
  set_segment(hysteresis_only.hysteresis_table, 3, {{-3, 0, -2.5f, 0}});
  EXPECT_EQ(sample_record(hysteresis_only, "01/12/2024"),
            "\"AMO\",\"H, 2\",0,\"01/12/2024\"\r\n\"HIS\",-3,0,-2.5,0\r\n");
}

struct AppendRecordTest : ::testing::Test {
  fs::path dir;
  // Initialised before the constructor body runs, so it holds the directory in force before the
  // change to the temporary one.
  fs::path previous = fs::current_path();
  AppendRecordTest() {
    // mkdtemp replaces the six X's in place, so the pattern has to be a writable string.
    std::string pattern = (fs::temp_directory_path() / "vsm-cf-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    fs::current_path(dir);
  }
  // Steps out of the temporary directory before deleting it, so the process is not left in a
  // directory that is gone.
  ~AppendRecordTest() override {
    fs::current_path(previous);
    fs::remove_all(dir);
  }
  // Binary mode keeps the line ends and the \x1a marks exactly as given.
  static void write(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string read(const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  // Returns the message of the FileError, or an empty string when the append succeeds; an
  // exception of another type passes through and fails the test.
  static std::string error_of(const std::string& name, const std::string& record) {
    try {
      append_record(name, record);
    } catch (const FileError& error) {
      return error.message;
    }
    return "";
  }
};

TEST_F(AppendRecordTest, CreatesTheFileThenAppendsRecordAfterRecord) {
  const std::string first = sample_record(worked_example(), "05/03/1996");
  RunState second_sample = worked_example();
  second_sample.sample_name = "AMOSTRA 2";
  const std::string second = sample_record(second_sample, "06/03/1996");
  append_record("DADOS.VSM", first);
  append_record("DADOS.VSM", second);
  EXPECT_EQ(read("DADOS.VSM"), first + second);
}

TEST_F(AppendRecordTest, WritingStartsAtAnEndOfFileMarkNearTheEnd) {
  // The first mark lies 7 bytes before the end and the new record has only 5, so the file must
  // also be cut: otherwise 2 old bytes would follow the record.
  write("DOS.VSM", "\"AMO\",\"A\",1,\"01/01/1990\"\r\n\x1a\x1a junk");
  append_record("DOS.VSM", "NEW\r\n");
  EXPECT_EQ(read("DOS.VSM"), "\"AMO\",\"A\",1,\"01/01/1990\"\r\nNEW\r\n");

  // A mark further from the end than 128 bytes is data like any other.
  const std::string old = "A\x1a" + std::string(200, 'x');
  write("OLD.VSM", old);
  append_record("OLD.VSM", "NEW\r\n");
  EXPECT_EQ(read("OLD.VSM"), old + "NEW\r\n");
}

// Another program holding the file's lock (here a descriptor of the test's own) is waited
// for, and the record goes after what it appended meanwhile, at the end found under the
// lock, not at the size seen before.
TEST_F(AppendRecordTest, WaitsForTheFilesLockAndAppendsAtTheEndFoundUnderIt) {
  write("DADOS.VSM", "A\r\n");
  // A flock lock belongs to the open file description, so this separate open excludes the writer
  // even within one process.
  const int other = ::open("DADOS.VSM", O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  std::thread writer([] { append_record("DADOS.VSM", "B\r\n"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(read("DADOS.VSM"), "A\r\n");
  // Offset 3 is the end of "A\r\n"; the file grows to 6 bytes while the writer waits, and its
  // record must start there.
  ASSERT_EQ(::pwrite(other, "C\r\n", 3, 3), 3);
  ::flock(other, LOCK_UN);
  ::close(other);
  writer.join();
  EXPECT_EQ(read("DADOS.VSM"), "A\r\nC\r\nB\r\n");
}

// Run as root, a symbolic link is not written through: refused with the platform's
// message, the file it points at unchanged.
TEST_F(AppendRecordTest, AsRootASymbolicLinkIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  // A relative name, so this is a file in the temporary directory and not the system's own.
  write("passwd", "root:x:0:0\n");
  fs::create_symlink("passwd", "LINK.VSM");
  EXPECT_EQ(error_of("LINK.VSM", "NEW\r\n"), "Too many levels of symbolic links");
  EXPECT_EQ(read("passwd"), "root:x:0:0\n");
}

// A journal whose last line was cut short: the next lines start on a fresh line, and a
// file that ends with a line end, or is new, gets none.
TEST_F(AppendRecordTest, AFreshLineAfterALineCutShort) {
  write("CUT.jsonl", "{\"type\":\"session\"}\n{\"type\":\"sam");
  append_record("CUT.jsonl", "{\"b\":2}\n", AppendStart::fresh_line);
  EXPECT_EQ(read("CUT.jsonl"), "{\"type\":\"session\"}\n{\"type\":\"sam\n{\"b\":2}\n");
  append_record("CUT.jsonl", "{\"c\":3}\n", AppendStart::fresh_line);
  EXPECT_EQ(read("CUT.jsonl"), "{\"type\":\"session\"}\n{\"type\":\"sam\n{\"b\":2}\n{\"c\":3}\n");
  append_record("NEW.jsonl", "{\"a\":1}\n", AppendStart::fresh_line);
  EXPECT_EQ(read("NEW.jsonl"), "{\"a\":1}\n");
}

TEST_F(AppendRecordTest, NamesTheFileSystemRefuses) {
  write("PLAIN", "keep");
  fs::create_directory("DIR.VSM");
  // A plain file used as a directory and a directory that does not exist give the same message.
  EXPECT_EQ(error_of("PLAIN/X.VSM", "R\r\n"), "Path not found");
  EXPECT_EQ(error_of("NODIR/X.VSM", "R\r\n"), "Path not found");
  EXPECT_EQ(error_of(std::string(300, 'A') + ".VSM", "R\r\n"), "Bad file name");
  // Only the presence of some message is required here, not its wording.
  EXPECT_NE(error_of("DIR.VSM", "R\r\n"), "");
  EXPECT_EQ(read("PLAIN"), "keep");
  EXPECT_TRUE(fs::is_directory("DIR.VSM"));
  EXPECT_FALSE(fs::exists("NODIR"));
}

TEST_F(AppendRecordTest, AFullDiskIsReported) {
  // On Linux a write to /dev/full fails with the error for no space left, which stands in for a
  // full disk.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(error_of("/dev/full", "R\r\n"), "Disk full");
}

TEST_F(AppendRecordTest, AFailedWriteLeavesTheFileAsItWas) {
  const std::string former = kWorkedExample + "\x1a\x1a\x1a";
  write("CHEIO.VSM", former);
  {
    // Writing from the first of the three marks leaves room for 43 bytes, less than the record
    // needs. The failure therefore comes after part of it could be written, and both the old
    // length and the overwritten marks have to be restored.
    FileSizeLimit limit(former.size() + 40);
    EXPECT_EQ(error_of("CHEIO.VSM", kWorkedExample), "File too large");
  }
  EXPECT_EQ(read("CHEIO.VSM"), former);
}

TEST_F(AppendRecordTest, AFileCreatedByAFailedWriteIsRemoved) {
  {
    // Ten bytes could be written before the limit is met, so a new file holding a fragment would
    // remain if it were not removed.
    FileSizeLimit limit(10);
    EXPECT_EQ(error_of("NOVO.VSM", kWorkedExample), "File too large");
  }
  EXPECT_FALSE(fs::exists("NOVO.VSM"));
}
}  // namespace
