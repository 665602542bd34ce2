// The measurement journal the real program leaves beside the Collection file: the session
// it names (the bench file by its CRC-32, the seed, the speed), a stored Sample tied to its
// record, an aborted one, and a journal that cannot be written, which costs the record
// nothing but is reported to the operator and on the console.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "end_to_end/collection_checks.h"
#include "end_to_end/headless_session.h"
#include "end_to_end/running_vsm.h"
#include "end_to_end/session_keys.h"

namespace {
using Json = nlohmann::json;
namespace fs = std::filesystem;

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
  std::filesystem::create_directory(folder / "DADOS.VSM.jsonl");
  SessionKeys keys;
  keys.start_and_calibrate()
      .configure("DADOS", 'H', 'P')
      .sample("FERRITA", 0, "0.0124")
      .confirm()  // the journal's message
      .menu('F');
  const auto outcome = folder.run_with_keys(keys.text());

  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(first_line(read_file(folder / "DADOS.VSM")).rfind("\"AMO\",\"FERRITA\",.01,", 0), 0u);
  EXPECT_NE(folder.stderr_text().find("vsm: the journal DADOS.VSM.jsonl could not be written"),
            std::string::npos)
      << folder.stderr_text();
}
// kill -9 of the controller at "Erro (...). Outro arquivo (<CR> repete)?" (the Collection
// file became a folder while the Sample was measured; Enter tries it again and again): the
// Sample is already in a rescue file of its own, with its line in that file's journal.
TEST(RescueFile, AKillAtTheQuestionLosesNothing) {
  VsmFolder folder("rescue_kill");
  folder.copy_demo_files();
  // Steps enough for the cycle to outlast the test's look at the screen log by far.
  write_file(folder / "VSM.INI", settings_text("0,50,100,150,200,300,400,500,700,1000"));
  SessionKeys keys;
  keys.start_and_calibrate().configure("DADOS", 'H', 'P').sample("S1", 0, ".1");
  write_file(folder / "keys.txt", keys.text() + std::string(400, '\n'));
  RunningVsm run(folder, {"--display", "headless", "--keys", "keys.txt", "--speed", "fast",
                          "--screen-log", "screen.txt"});
  // The file was tried at the configuration; it goes once the cycle has started.
  ASSERT_TRUE(run.wait_until(
      [&] { return read_file(folder / "screen.txt").find("[Medid. 4/4]") != std::string::npos; },
      180))
      << folder.stderr_text();
  std::filesystem::create_directory(folder / "DADOS.VSM");
  ASSERT_TRUE(run.wait_until(
      [&] {
        return run.controller_pid() > 0 &&
               read_file(folder / "screen.txt").find("Outro arquivo") != std::string::npos;
      },
      180))
      << folder.stderr_text();
  kill(run.controller_pid(), SIGKILL);
  run.finish();
  EXPECT_EQ(read_file(folder / "VSMRESC1.VSM").rfind("\"AMO\",\"S1\",.1,", 0), 0u)
      << folder.stderr_text();
  int rescued = 0;
  for (const Json& line : journal_lines(read_file(folder / "VSMRESC1.VSM.jsonl")))
    rescued += line["type"] == "sample" && line["name"] == "S1" &&
               line["collection"]["file"] == "VSMRESC1.VSM";
  EXPECT_EQ(rescued, 1);
}

// Two vsm in one folder storing 30 Samples each into one Collection file at once, five
// times over: each append finds the end under the file's lock, so the file holds all 60
// records whole and the journal all 60 Samples' lines.
TEST(TwoWriters, OneCollectionFileAndJournalTakeEveryRecordOfBoth) {
  constexpr int kSamples = 30, kRounds = 5, kSteps = 2;
  SessionKeys keys;
  keys.start_and_calibrate().configure("DADOS", 'H', 'P');
  for (int i = 1; i <= kSamples; ++i)
    keys.sample("S" + std::to_string(i), 0, ".1").menu(i < kSamples ? 'P' : 'F');
  for (int round = 1; round <= kRounds; ++round) {
    VsmFolder folder("two_writers_" + std::to_string(round));
    folder.copy_demo_files();
    write_file(folder / "VSM.INI", settings_text("0,100"));
    write_file(folder / "keys.txt", keys.text());
    const std::vector<std::string> args = {"--display", "headless", "--keys",
                                           "keys.txt",  "--speed",  "fast"};
    RunningVsm first(folder, args), second(folder, args);
    EXPECT_EQ(first.finish().status, 0) << folder.stderr_text();
    EXPECT_EQ(second.finish().status, 0) << folder.stderr_text();
    expect_collection_lines(folder / "DADOS.VSM");
    EXPECT_EQ(read_records(folder / "DADOS.VSM", kSteps).size(), 2u * kSamples) << round;
    int sample_lines = 0;
    for (const Json& line : journal_lines(read_file(folder / "DADOS.VSM.jsonl")))
      sample_lines += line["type"] == "sample";
    EXPECT_EQ(sample_lines, 2 * kSamples) << round;
  }
}

// Run as root with nobody to give root to, the program writes through no symbolic link
// planted in its working folder: the files it would create are refused with their names,
// the Collection file and the journal fail as any unwritable file does, and the file the
// links point at is left as it was.
TEST(RootAndLinks, NoFileIsWrittenThroughASymbolicLink) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  const std::string kept = "root:x:0:0:root:/root:/bin/bash\n";
  const auto plant = [&](const VsmFolder& folder, const std::string& name) {
    write_file(folder / "passwd", kept);
    fs::create_symlink(folder / "passwd", folder / name);
  };
  const std::vector<std::string> as_root = {"SUDO_UID="};

  // The files the command line names: refused before the run starts (the screenshot,
  // written at the end, is tried then).
  for (const auto& [option, name, what] : {std::tuple{"--trace", "trace.txt", "trace file"},
                                           std::tuple{"--screen-log", "screen.txt", "screen log"},
                                           std::tuple{"--screenshot", "shot.png", "screenshot"}}) {
    VsmFolder folder(std::string("link_") + name);
    folder.copy_demo_files();
    plant(folder, name);
    write_file(folder / "keys.txt", "F");
    RunningVsm run(folder, {"--display", "headless", "--keys", "keys.txt", option, name}, as_root);
    EXPECT_EQ(run.finish().status, 2) << folder.stderr_text();
    EXPECT_NE(folder.stderr_text().find(std::string("cannot create the ") + what + " " + name +
                                        ": Too many levels of symbolic links"),
              std::string::npos)
        << folder.stderr_text();
    EXPECT_EQ(read_file(folder / "passwd"), kept);
  }

  // The Collection file, refused when it is named and answered at the question with
  // another name; its journal.
  VsmFolder folder("link_collection");
  folder.copy_demo_files();
  write_file(folder / "VSM.INI", settings_text("0,100"));
  plant(folder, "DADOS.VSM");
  fs::create_symlink(folder / "passwd", folder / "OUTRO.VSM.jsonl");
  SessionKeys keys;
  // The other file at the question, then the strategy; a key at the journal's failure, then
  // the end.
  keys.start_and_calibrate().configure("DADOS\nOUTRO", 'H', 'P').sample("S1", 0, ".1");
  write_file(folder / "keys.txt", keys.text() + "\nF");
  RunningVsm run(folder,
                 {"--display", "headless", "--keys", "keys.txt", "--screen-log", "screen.txt"},
                 as_root);
  EXPECT_EQ(run.finish().status, 1) << folder.stderr_text();
  const std::string said = folder.stderr_text();
  EXPECT_NE(said.find("the Collection file DADOS.VSM: Too many levels of symbolic links"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("the journal OUTRO.VSM.jsonl could not be written (Too many levels of "
                      "symbolic links)"),
            std::string::npos)
      << said;
  EXPECT_EQ(read_file(folder / "OUTRO.VSM").rfind("\"AMO\",\"S1\",.1,", 0), 0u);
  EXPECT_EQ(read_file(folder / "passwd"), kept);
  EXPECT_TRUE(fs::is_symlink(folder / "DADOS.VSM"));
}

}  // namespace
