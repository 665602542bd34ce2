#include "cycle/file_probe.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/program_exit.h"

namespace {
namespace fs = std::filesystem;

struct FileProbe : ::testing::Test {
  fs::path dir;
  FileProbe() {
    std::string pattern = (fs::temp_directory_path() / "vsm-probe-XXXXXX").string();
    dir = mkdtemp(pattern.data());
  }
  ~FileProbe() override { fs::remove_all(dir); }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  // The platform's message, or "" when the file could be written.
  std::string error_of(const std::string& name, ProbeOpen how = ProbeOpen::read_write) const {
    try {
      probe_file_for_writing(path(name), how);
    } catch (const FileError& e) {
      EXPECT_EQ(e.path, path(name));
      return e.message;
    }
    return "";
  }
};

TEST_F(FileProbe, AWritableFileIsLeftAsItWasAndANewOneIsNotLeftBehind) {
  std::ofstream(path("OLD.VSM"), std::ios::binary) << "AMO\r\n";
  const auto written = fs::last_write_time(path("OLD.VSM"));
  for (const ProbeOpen how : {ProbeOpen::read_write, ProbeOpen::write_only}) {
    EXPECT_EQ(error_of("OLD.VSM", how), "");
    EXPECT_EQ(error_of("NEW.VSM", how), "");
  }
  EXPECT_EQ(fs::file_size(path("OLD.VSM")), 5u);
  EXPECT_EQ(fs::last_write_time(path("OLD.VSM")), written);
  EXPECT_FALSE(fs::exists(path("NEW.VSM")));
}

// Cases that hold whoever runs the test, root included.
TEST_F(FileProbe, AFileThatCannotBeWrittenGivesThePlatformsReason) {
  std::ofstream(path("PLAIN"), std::ios::binary) << "keep";
  fs::create_directory(path("DIR.VSM"));
  EXPECT_EQ(error_of("PLAIN/X.VSM"), "Path not found");
  EXPECT_EQ(error_of("NODIR/X.VSM"), "Path not found");
  EXPECT_EQ(error_of("DIR.VSM"), "Is a directory");
  EXPECT_EQ(error_of(std::string(300, 'A') + ".VSM"), "Bad file name");
  EXPECT_FALSE(fs::exists(path("NODIR")));
}

// A folder without the right to write: told for a user (root writes there all the same;
// the end-to-end test of a read-only folder runs the program as a user).
TEST_F(FileProbe, AReadOnlyFolderIsToldToAUser) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write into a read-only folder";
  fs::create_directory(path("RO"));
  fs::permissions(path("RO"), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(error_of("RO/NEW.VSM"), "Permission denied");
  fs::permissions(path("RO"), fs::perms::owner_all);
}
}  // namespace
