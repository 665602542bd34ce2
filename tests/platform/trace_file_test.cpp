// The --trace file, plain, gzip- or zstd-compressed: what was flushed is on disk and readable
// while the program still runs, so a program killed between sequences loses nothing.
#include "platform/trace_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "runcontrol/scratch_directory.h"
#include "support/zstd_text.h"

namespace {

// The whole file as zlib reads it, member after member, as zcat does.
std::string gunzip(const std::string& path) {
  const gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return "<cannot open>";
  std::string text;
  char chunk[4096];
  int got = 0;
  while ((got = gzread(file, chunk, sizeof chunk)) > 0) text.append(chunk, got);
  gzclose(file);
  return got < 0 ? "<corrupt>" : text;
}

TEST(TraceFile, PlainTextWhenTheNameDoesNotEndInGz) {
  ScratchDirectory dir;
  TraceFile trace;
  ASSERT_TRUE(trace.open("trace.txt"));
  trace.stream() << "36000.000000 out 303 92\n";
  trace.stream().flush();
  EXPECT_EQ(ScratchDirectory::read("trace.txt"), "36000.000000 out 303 92\n");
  EXPECT_TRUE(trace.close());
}

// A trace compressed the one way or the other, read by what reads its members or frames.
struct Compressed {
  const char* name;
  std::string magic;
  std::string (*read)(const std::string& path);
};

class CompressedTrace : public testing::TestWithParam<Compressed> {};

std::string kind_name(const testing::TestParamInfo<Compressed>& trace) {
  return std::string(trace.param.name).ends_with(".gz") ? "gz" : "zst";
}

INSTANTIATE_TEST_SUITE_P(GzipAndZstd, CompressedTrace,
                         testing::Values(Compressed{"trace.txt.gz", "\x1f\x8b", gunzip},
                                         Compressed{"trace.txt.zst", "\x28\xb5\x2f\xfd",
                                                    zstd_text}),
                         kind_name);

TEST_P(CompressedTrace, ByItsNameAndWholeUpToTheLastFlush) {
  const Compressed& c = GetParam();
  ScratchDirectory dir;
  TraceFile trace;
  ASSERT_TRUE(trace.open(c.name));
  EXPECT_TRUE(trace.compressed());
  std::string lines;
  for (int i = 0; i < 2000; ++i) lines += "5.000125 in 61 20 x" + std::to_string(i) + "\n";
  trace.stream() << lines;
  trace.stream().flush();  // the end of a sequence
  trace.stream() << "5.100000 sti 0 0\n";
  trace.stream().flush();
  trace.stream() << "5.200000 cli 0 0\n";  // a sequence under way

  // Read while the file is still open, as after a kill: every flushed line, and only those.
  EXPECT_EQ(c.read(c.name), lines + "5.100000 sti 0 0\n");
  const std::string bytes = ScratchDirectory::read(c.name);
  EXPECT_EQ(bytes.substr(0, c.magic.size()), c.magic);
  EXPECT_LT(bytes.size(), lines.size() / 4);

  EXPECT_TRUE(trace.close());
  EXPECT_EQ(c.read(c.name), lines + "5.100000 sti 0 0\n5.200000 cli 0 0\n");
}

TEST(TraceFile, AFolderThatIsNotThereCannotBeOpened) {
  ScratchDirectory dir;
  TraceFile plain, compressed, zstd;
  EXPECT_FALSE(plain.open("missing/trace.txt"));
  EXPECT_FALSE(compressed.open("missing/trace.gz"));
  EXPECT_FALSE(zstd.open("missing/trace.zst"));
  EXPECT_FALSE(plain.is_open());
}

}  // namespace
