// The measurement journal the real program leaves beside the Collection file: the session
// it names (the bench file by its CRC-32, the seed, the speed), a stored Sample tied to its
// record, an aborted one, and a journal that cannot be written, which costs the record
// nothing but is reported to the operator and on the console.
#include <gtest/gtest.h>
#include <zlib.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "end_to_end/headless_session.h"
#include "end_to_end/session_keys.h"

namespace {
using Json = nlohmann::json;

// Each line must be a JSON document of its own: parse throws on a blank or broken line, which
// fails the test. A line end at the end of the file adds no extra entry.
std::vector<Json> journal_lines(const std::string& text) {
  std::vector<Json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
  return lines;
}

std::string crc32_hex(const std::string& text) {
  // The inner call, with a null buffer, yields zlib's starting value for the sum. The result is
  // padded to eight lower-case digits, so a sum of 0x1A2B becomes "00001a2b".
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(text.data()),
                          static_cast<uInt>(text.size()));
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08lx", crc);
  return hex;
}

// Leaves the CR LF out, and returns the whole text if there is none.
std::string first_line(const std::string& text) {
  return text.substr(0, text.find("\r\n"));
}

// One sample that gets stored and one that is aborted, in one session: P at the end menu leads on
// to the second sample, F ends the run.
SessionKeys two_samples() {
  SessionKeys keys;
  keys.start_and_calibrate()
      .configure("DADOS", 'A', 'P')
      .sample("FERRITA", 0, "0.0124")
      .menu('P')
      .aborted_sample("NADA", 0, ".50")
      .menu('F');
  return keys;
}

TEST(Journal, NamesTheSessionAndTiesEachSampleToItsRecord) {
  VsmFolder folder("journal");
  folder.copy_demo_files();
  write_file(folder / "VSM.INI", settings_text("0,100,300,500"));
  const auto outcome =
      folder.run_with_keys(two_samples().text(), {"--bench", "bench.ini", "--seed", "7"});
  ASSERT_EQ(outcome.status, 0) << folder.stderr_text();

  const std::string record = read_file(folder / "DADOS.VSM");
  const std::vector<Json> lines = journal_lines(read_file(folder / "DADOS.VSM.jsonl"));
  // One line for the session and one for each sample, in the order they were measured; the aborted
  // sample counts too.
  ASSERT_EQ(lines.size(), 3u);
  const Json& session = lines[0];
  EXPECT_EQ(session["type"], "session");
  // The whole object is compared, so an additional member would fail as well. The sum is worked
  // out from the copied bench file, and the test thus survives edits to the demo.
  EXPECT_EQ(session["instrument"],
            Json({{"kind", "sim"},
                  {"bench_file", "bench.ini"},
                  {"bench_crc32", crc32_hex(read_file(folder / "bench.ini"))},
                  {"seed", 7},
                  {"speed", "fast"}}));
  EXPECT_EQ(session["settings"]["steps_mt"], Json({0, 100, 300, 500}));
  EXPECT_EQ(session["settings"]["holder_file"], "PORTAS.VSM");

  const Json& stored = lines[1];
  EXPECT_EQ(stored["name"], "FERRITA");
  // The mass is kept as the text that was typed, with its digits and without an added leading
  // zero, as ".50" shows below.
  EXPECT_EQ(stored["mass_typed"], "0.0124");
  EXPECT_EQ(stored["collection"],
            Json({{"file", "DADOS.VSM"}, {"first_line", first_line(record)}}));
  EXPECT_EQ(stored["session_id"], session["session_id"]);
  // Only the sum of the two lists is checked, 16, not how the points divide between them.
  EXPECT_EQ(stored["his"].size() + stored["rem"].size(), 9u + 7u);  // the record's 16 points
  EXPECT_EQ(stored["points"].size(), 15u + 11u);

  const Json& aborted = lines[2];
  EXPECT_EQ(aborted["name"], "NADA");
  EXPECT_EQ(aborted["mass_typed"], ".50");
  EXPECT_TRUE(aborted["aborted"].get<bool>());
  EXPECT_TRUE(aborted["collection"].is_null());
}

TEST(Journal, ThatCannotBeWrittenCostsTheRecordNothingAndIsReported) {
  VsmFolder folder("journal-fails");
  folder.copy_demo_files();
  write_file(folder / "VSM.INI", settings_text("0,100,300,500"));
  // A directory under the journal's name makes opening it as a file fail, even for a user whom
  // file permissions would not stop.
  std::filesystem::create_directory(folder / "DADOS.VSM.jsonl");
  SessionKeys keys;
  keys.start_and_calibrate()
      .configure("DADOS", 'H', 'P')
      .sample("FERRITA", 0, "0.0124")
      .confirm()  // the journal's message
      .menu('F');
  const auto outcome = folder.run_with_keys(keys.text());

  // The session runs to its normal end through F, yet the lost journal turns the status from 0 to
  // 1.
  EXPECT_EQ(outcome.status, 1);
  // rfind from position 0 can match only at the very start, so this tests a prefix. The record
  // carries the typed 0.0124 as .01.
  EXPECT_EQ(first_line(read_file(folder / "DADOS.VSM")).rfind("\"AMO\",\"FERRITA\",.01,", 0), 0u);
  EXPECT_NE(folder.stderr_text().find("vsm: the journal DADOS.VSM.jsonl could not be written"),
            std::string::npos)
      << folder.stderr_text();
}
}  // namespace
