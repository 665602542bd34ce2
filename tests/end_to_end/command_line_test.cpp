// The command line of the three programs as a user meets it: the same short forms, "--"
// ending the options, one wording of errors, and --help or --version that cannot be
// written ending with the program's status for a write error.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "end_to_end/headless_session.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBinaryDir = fs::path(VSM_BINARY_PATH).parent_path();

struct Ran {
  int status = -1;
  std::string out, err;
};

// The program with its arguments (shell words) and its stdout sent to `out` (a file).
Ran run_tool(const std::string& tool, const std::string& args, const std::string& out) {
  const fs::path dir = fs::temp_directory_path() / ("vsm-command-line-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path out_file = out.empty() ? dir / "out.txt" : fs::path(out);
  const std::string command = "cd '" + dir.string() + "' && '" + tool + "' " + args + " >'" +
                              out_file.string() + "' 2>'" + (dir / "err.txt").string() + "'";
  Ran ran;
  const int wait_status = std::system(command.c_str());
  ran.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  if (out.empty()) ran.out = read_file(out_file);
  ran.err = read_file(dir / "err.txt");
  fs::remove_all(dir);
  return ran;
}

struct Tool {
  std::string name;
  std::string path;
  int write_error_status;    // what the program ends with when its output cannot be written
  std::string needs_value;   // an option given without its value
  std::string after_dashes;  // "--" and an argument that would be an option before it
  int after_dashes_status;
  std::string after_dashes_err;
};

std::vector<Tool> tools() {
  std::vector<Tool> list = {
      {"vsm", (kBinaryDir / "vsm").string(), 1, "--keys", "-- --help", 2,
       "vsm: unexpected argument '--help' (see vsm --help)\n"},
      // After "--" even "-h" is a Collection file to read.
      {"vsm-report", (kBinaryDir / "vsm-report").string(), 3, "A.VSM --steps", "-- -h", 1,
       "-h: File not found\n"},
  };
#ifdef VSM_TRAPPED_CARD_PATH
  list.push_back({"trapped-card", VSM_TRAPPED_CARD_PATH, 1, "--bench", "--seed 3", 2,
                  "trapped-card: the program to run goes after -- (see trapped-card --help)\n"});
#endif
  return list;
}

TEST(CommandLine, TheThreeProgramsReadTheirOptionsAlike) {
  for (const Tool& t : tools()) {
    SCOPED_TRACE(t.name);
    for (const std::string help : {"-h", "--help", "--he"}) {
      const Ran ran = run_tool(t.path, help, "");
      EXPECT_EQ(ran.status, 0) << help;
      EXPECT_TRUE(ran.out.starts_with("Usage: " + t.name + " ")) << help << ": " << ran.out;
      EXPECT_EQ(ran.err, "") << help;
    }
    for (const std::string version : {"-V", "--version"}) {
      const Ran ran = run_tool(t.path, version, "");
      EXPECT_EQ(ran.status, 0) << version;
      EXPECT_TRUE(
          std::regex_match(ran.out, std::regex(t.name + " [0-9]+\\.[0-9.]+( \\(git .*\\))?\n")))
          << version << ": " << ran.out;
    }
    // Each error on one line, worded the same by every program.
    const std::string hint = " (see " + t.name + " --help)\n";
    const std::vector<std::pair<std::string, std::string>> errors = {
        {"--colour", "unknown option '--colour'"},
        {"--colour=red", "unknown option '--colour'"},
        {"-x", "unknown option '-x'"},
        {"--help=all", "--help takes no value"},
        {"--version=2", "--version takes no value"},
        {t.needs_value, t.needs_value.substr(t.needs_value.find("--")) + " needs a value"},
    };
    for (const auto& [args, message] : errors) {
      const Ran ran = run_tool(t.path, args, "");
      EXPECT_EQ(ran.status, 2) << args;
      EXPECT_EQ(ran.err, t.name + ": " + message + hint) << args;
      EXPECT_EQ(ran.out, "") << args;
    }
    const Ran dashes = run_tool(t.path, t.after_dashes, "");
    EXPECT_EQ(dashes.status, t.after_dashes_status) << t.after_dashes;
    EXPECT_EQ(dashes.err, t.after_dashes_err) << t.after_dashes;
  }
}

TEST(CommandLine, HelpOrVersionThatCannotBeWrittenIsAWriteError) {
  for (const Tool& t : tools()) {
    for (const std::string args : {"--help", "-V"}) {
      const Ran ran = run_tool(t.path, args, "/dev/full");
      EXPECT_EQ(ran.status, t.write_error_status) << t.name << " " << args;
      EXPECT_EQ(ran.err, t.name + ": standard output: No space left on device\n")
          << t.name << " " << args;
    }
  }
}

}  // namespace
