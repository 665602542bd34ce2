// The bench file reader: the demo bench, a file of our own, and malformed lines reported
// with their line numbers.
#include "instrument/sim/bench_config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/printable_text.h"
#include "core/program_exit.h"

namespace {

// Hands back the text of the FileError that parsing raises; the parsed bench itself is dropped.
// When the parser accepts the text the result is "(no error)", which lacks the "Bench file
// test.ini, " prefix and so fails the caller's checks. An exception of another type is not caught
// here and fails the test through gtest.
std::string error_of(const std::string& text) {
  try {
    parse_bench_text(text, "test.ini");
  } catch (const FileError& error) {
    return error.message;
  }
  return "(no error)";
}

TEST(BenchConfig, DemoBenchHasWhatTheDemoNeeds) {
  const BenchConfig bench = default_bench();
  EXPECT_EQ(bench.seed, 1996u);
  EXPECT_TRUE(bench.calibrator.present);
  EXPECT_DOUBLE_EQ(bench.calibrator.mass_g, 0.1);
  EXPECT_DOUBLE_EQ(bench.calibrator.susceptibility_m3_per_kg, 5.17e-7);
  // Each ASSERT on contains() comes before the at() calls for that name: at() throws for a missing
  // key, while the ASSERT ends the test with a plain failure.
  ASSERT_TRUE(bench.samples.contains("FERRITA"));
  EXPECT_EQ(bench.samples.at("FERRITA").kind, SampleParameters::Kind::ferromagnet);
  EXPECT_DOUBLE_EQ(bench.samples.at("FERRITA").saturation_moment_uam2, 50);
  EXPECT_DOUBLE_EQ(bench.samples.at("FERRITA").coercive_field_mt, 5);
  ASSERT_TRUE(bench.samples.contains("IMA"));
  // The hard magnet needs the ATTENUATOR: more than 2000 counts at 1.
  EXPECT_GT(bench.samples.at("IMA").saturation_moment_uam2 * bench.pickup.coil_gain_counts_per_uam2,
            2000);
  ASSERT_TRUE(bench.samples.contains("PARA"));
  EXPECT_EQ(bench.samples.at("PARA").kind, SampleParameters::Kind::paramagnet);
  ASSERT_TRUE(bench.default_sample);
  // Holder n and sample "PORTA" + n go in pairs: PORTA3 must carry holder_number 3, and holders[3]
  // must hold a diamagnet. The ASSERT guards the dereference that follows it.
  for (int n = 1; n <= 9; ++n) {
    ASSERT_TRUE(bench.holders[n]) << n;
    EXPECT_EQ(bench.holders[n]->kind, SampleParameters::Kind::diamagnet);
    const std::string empty_holder = "PORTA" + std::to_string(n);
    ASSERT_TRUE(bench.samples.contains(empty_holder));
    EXPECT_EQ(bench.samples.at(empty_holder).holder_number, n);
  }
  // Holders are indexed by their own number, from 1 to 9, so entry 0 exists but stays empty.
  EXPECT_FALSE(bench.holders[0]);
}

TEST(BenchConfig, BuiltInCopyIsTheDemoFile) {
  // Binary mode keeps line endings as they are on disk, since the comparison is byte for byte: an
  // edit to the demo file, even to a comment in it, must be made in the built-in text too.
  std::ifstream file(std::string(VSM_SOURCE_DIR) + "/demo/bench.ini", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, default_bench_text);
}

TEST(BenchConfig, ReadsAFileOfItsOwn) {
  const auto path = std::filesystem::temp_directory_path() / "vsm_sim_bench_test.ini";
  {
    // The inner block closes the stream, so the whole text is on disk before it is loaded. Binary
    // mode keeps the mix of "\r\n" and "\n" endings as written; the reader has to take both.
    std::ofstream file(path, std::ios::binary);
    file << "; a bench with no calibrator\r\n"
            "[bench]\r\n"
            "calibrator = none\r\n"
            "default_holder = 2\r\n"
            "\r\n"
            "[magnet]\n"
            "supply = off   # a fault\n"
            "settling_time_constant_s = +0.2\n"
            "[sample amostra 1]\n"
            "kind = diamagnet\n"
            "mass_g = 1\n"
            "susceptibility_m3_per_kg = -1e-8\n"
            "[holder 2]\n"
            "kind = paramagnet\n"
            "mass_g = 0.1\n"
            "susceptibility_m3_per_kg = 1e-9\n";
  }
  const BenchConfig bench = load_bench_file(path.string());
  // The bench is already in memory, so the file can go before the checks; an ASSERT that ends the
  // test early then leaves nothing behind.
  std::filesystem::remove(path);
  // The file gives no seed, and the demo bench's 1996 is not carried over.
  EXPECT_FALSE(bench.seed);
  EXPECT_FALSE(bench.calibrator.present);
  EXPECT_EQ(bench.default_holder, 2);
  EXPECT_FALSE(bench.magnet.supply_on);
  EXPECT_DOUBLE_EQ(bench.magnet.settling_time_constant_s, 0.2);
  EXPECT_DOUBLE_EQ(bench.magnet.main_counts_per_mt, 18.3);  // default kept
  // Sample names are stored in upper case with their inner space kept: "[sample amostra 1]" is
  // found as "AMOSTRA 1".
  ASSERT_TRUE(bench.samples.contains("AMOSTRA 1"));
  EXPECT_DOUBLE_EQ(bench.samples.at("AMOSTRA 1").susceptibility_m3_per_kg, -1e-8);
  EXPECT_FALSE(bench.default_sample);
  ASSERT_TRUE(bench.holders[2]);
  EXPECT_FALSE(bench.holders[1]);
}

// A file that cannot be read gives the platform's reason (root reads a file of mode 0 too).
TEST(BenchConfig, AFileThatCannotBeReadGivesThePlatformsReason) {
  const std::string dir = testing::TempDir() + "bench_reasons";
  std::filesystem::create_directories(dir);
  // The temporary stream is closed at the end of this statement, before the next one takes all
  // permissions away.
  std::ofstream(dir + "/locked.ini") << "[bench]\n";
  std::filesystem::permissions(dir + "/locked.ini", std::filesystem::perms::none);
  // The first path lacks its directory, the second only the file, and each has its own reason. The
  // third has an escape character in its name, which the message must show in printable form.
  std::vector<std::pair<std::string, std::string>> cases = {
      {"/nonexistent/bench.ini", "Path not found"},
      {dir + "/none.ini", "File not found"},
      {dir + "/\x1b[2J.ini", "File not found"},
  };
  if (geteuid() != 0) cases.emplace_back(dir + "/locked.ini", "Permission denied");
  for (const auto& [path, reason] : cases) {
    try {
      load_bench_file(path);
      // Reached only when the load succeeds. The failure is not fatal, so the remaining cases and
      // the clean-up still run.
      ADD_FAILURE() << path;
    } catch (const FileError& error) {
      EXPECT_EQ(error.message, "Bench file " + printable_text(path) + ": " + reason);
    }
  }
  // The loop builds its expected messages with printable_text too, so it would not notice if that
  // function left the escape character alone. This line pins the written-out form.
  EXPECT_EQ(printable_text(dir + "/\x1b[2J.ini"), dir + "/\\x1b[2J.ini");
  // Deleting the locked file needs write permission on its directory, not on the file itself.
  std::filesystem::remove_all(dir);
}

TEST(BenchConfig, MalformedLinesAreReportedWithTheirNumber) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"[bench]\nseed 12\n", "line 2: expected 'key = value' or a [section]"},
      {"seed = 1\n", "line 1: 'seed' before any [section]"},
      {"[bench]\n\n# c\nsede = 1\n", "line 4: unknown key 'sede' in [bench]"},
      {"[benches]\n", "line 1: unknown section [benches]"},
      {"[magnet]\nmain_counts_per_mt = fast\n",
       "line 2: 'main_counts_per_mt' needs a number, not 'fast'"},
      {"[magnet]\nmain_counts_per_mt = 0\n", "line 2: 'main_counts_per_mt' must be above 0"},
      {"[magnet]\nmain_counts_per_mt = 18.3x\n", "line 2: 'main_counts_per_mt' needs a number"},
      {"[pickup]\nnoise_counts_rms = -1\n", "line 2: 'noise_counts_rms' must not be negative"},
      {"[magnet]\nsupply = maybe\n", "line 2: supply must be on or off"},
      {"[bench]\ncalibrator = salt\n", "line 2: calibrator must be ferrous_sulphate or none"},
      {"[bench]\nseed = 1\nseed = 2\n", "line 3: 'seed' given twice in [bench]"},
      {"[bench]\n[bench]\n", "line 2: [bench] appears twice"},
      {"[bench]\nseed =\n", "line 2: 'seed' has no value"},
      {"[holder 10]\n", "line 1: 'holder' must be a whole number from 1 to 9"},
      {"[sample]\n", "line 1: [sample] needs a name"},
      {"[sample A]\nmass_g = 1\n", "line 1: [sample A] needs a kind"},
      {"[sample A]\nkind = metal\n", "line 2: kind must be paramagnet, diamagnet, ferromagnet or"},
      {"[sample A]\nkind = paramagnet\nmass_g = 1\n",
       "line 1: [sample A] needs 'susceptibility_m3_per_kg' for a paramagnet"},
      {"[sample A]\nkind = paramagnet\nmass_g = 1\nsusceptibility_m3_per_kg = -1e-9\n",
       "line 4: a paramagnet's susceptibility must be above 0"},
      {"[sample A]\nkind = diamagnet\nmass_g = 1\nsusceptibility_m3_per_kg = 1e-9\n",
       "line 4: a diamagnet's susceptibility must be below 0"},
      {"[sample A]\nkind = ferromagnet\nsaturation_moment_uam2 = 1\ncoercive_field_mt = 2\n"
       "mass_g = 1\n",
       "line 5: 'mass_g' does not apply to a ferromagnet"},
      {"[sample a]\nkind = empty_holder\nholder = 1\n[sample A]\n",
       "line 4: [sample A] appears twice"},
      {"[sample E]\nkind = empty_holder\nholder = 4\n",
       "line 1: empty holder 4 has no [holder 4] section"},
      {"[holder 1]\nkind = empty_holder\nholder = 2\n",
       "line 2: a holder cannot be of kind empty_holder"},
      {"[bench] extra\n", "line 1: text after the section header"},
      {"[bench x]\n", "line 1: unknown section [bench x]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string message = error_of(c.text);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(message.rfind("Bench file test.ini, ", 0), 0u) << message;
    // Only a part of the message has to match, so an entry may stop early, as the one for "kind =
    // metal" does after "or".
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

}  // namespace
