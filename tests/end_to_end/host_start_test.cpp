// What the installed `vsm` says before and around a run: its version, its man pages, the
// message when nothing can show the session, the progress on a terminal's stderr, and SDL
// opened only for a window.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "end_to_end/headless_session.h"
#include "end_to_end/running_vsm.h"
#include "end_to_end/session_keys.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBinaryDir = fs::path(VSM_BINARY_PATH).parent_path();

// The command's standard output (and its stderr, with "2>&1" in it).
std::string output_of(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

std::vector<std::string> options_in(const std::string& help) {
  std::vector<std::string> options;
  const std::regex option("--[a-z][a-z-]*");
  for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
       it != std::sregex_iterator(); ++it)
    options.push_back(it->str());
  return options;
}

TEST(HostStart, BothToolsGiveTheirVersionAndTheGitRevision) {
  for (const std::string tool : {"vsm", "vsm-report"}) {
    const std::string out = output_of((kBinaryDir / tool).string() + " --version");
    EXPECT_TRUE(std::regex_match(
        out, std::regex(tool + " [0-9]+\\.[0-9]+(\\.[0-9]+)?( \\(git [0-9a-f]+(-dirty)?\\))?\n")))
        << out;
  }
}

// The man pages are built from --help: every option is in OPTIONS as an entry of its own,
// and the page has the sections a Debian user expects, each once and in order, with the
// installed paths, and troff formats it without a warning.
TEST(HostStart, TheManPagesHoldEveryOptionAndTheirSections) {
  struct Case {
    std::string tool;
    std::vector<std::string> installed_paths;
  };
  const Case cases[] = {
      {"vsm", {"/usr/share/vsm/demo/", "/usr/share/doc/vsm/journal.md"}},
      {"vsm-report", {"/usr/share/doc/vsm/journal.md"}},
  };
  const std::vector<std::string> sections = {"NAME",    "SYNOPSIS",        "DESCRIPTION",
                                             "OPTIONS", "\"EXIT STATUS\"", "ENVIRONMENT",
                                             "FILES",   "EXAMPLES",        "\"SEE ALSO\""};
  const bool have_man = std::system("command -v man >/dev/null 2>&1") == 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    const fs::path page = kBinaryDir / "man" / (c.tool + ".1");
    ASSERT_TRUE(fs::exists(page)) << page;
    ASSERT_TRUE(fs::exists(page.string() + ".gz")) << page;
    std::string text = read_file(page);
    // troff writes a '-' of an option as "\-".
    for (std::size_t at = 0; (at = text.find("\\-", at)) != std::string::npos;) text.erase(at, 1);

    std::size_t last = 0;
    for (const std::string& section : sections) {
      const std::string heading = "\n.SH " + section + "\n";
      const std::size_t at = text.find(heading);
      ASSERT_NE(at, std::string::npos) << section;
      EXPECT_GT(at, last) << section << " out of order";
      EXPECT_EQ(text.find(heading, at + 1), std::string::npos) << section << " twice";
      last = at;
    }
    const std::size_t options_at = text.find("\n.SH OPTIONS\n");
    const std::string options_section =
        text.substr(options_at, text.find("\n.SH ", options_at + 1) - options_at);
    const std::vector<std::string> options =
        options_in(output_of((kBinaryDir / c.tool).string() + " --help"));
    EXPECT_GE(options.size(), 5u);
    // The tag of each entry: the line after its ".TP".
    std::string tags;
    for (std::size_t at = 0; (at = options_section.find(".TP\n", at)) != std::string::npos;) {
      at += 4;
      tags += options_section.substr(at, options_section.find('\n', at) - at) + "\n";
    }
    for (const std::string& option : options)
      EXPECT_NE(tags.find("\\fB" + option + "\\fR"), std::string::npos) << option << " in\n"
                                                                        << tags;
    for (const std::string& path : c.installed_paths)
      EXPECT_NE(text.find(path), std::string::npos) << path;
    EXPECT_EQ(text.find("docs/"), std::string::npos) << "a path of the source tree";

    if (!have_man) continue;
    // As lintian formats a page: UTF-8, 80 columns, every warning on.
    const std::string warnings =
        output_of("LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z '" +
                  page.string() + "' 2>&1 >/dev/null");
    EXPECT_EQ(warnings, "");
  }
  if (!have_man)
    GTEST_SKIP() << "man (man-db) is not installed: the pages' troff warnings were not checked";
}

TEST(HostStart, WithoutADisplayATerminalOrKeysItSaysHowToRunHeadless) {
  VsmFolder folder("no-display");
  folder.copy_demo_files();
  RunningVsm vsm(folder, {"--trace", "trace.txt"}, {"DISPLAY=", "WAYLAND_DISPLAY="});
  EXPECT_EQ(vsm.finish().status, 2);
  const std::string err = folder.stderr_text();
  EXPECT_NE(err.find("vsm: no display"), std::string::npos) << err;
  EXPECT_NE(err.find("vsm --display headless --keys keys.txt"), std::string::npos) << err;
  EXPECT_EQ(read_file(folder / "trace.txt"), "");  // nothing was driven
}

// Headless, the progress goes to stderr once per point when stderr is a terminal, and
// never into a file.
TEST(HostStart, HeadlessProgressGoesToATerminalOncePerPoint) {
  VsmFolder folder("progress");
  folder.copy_demo_files();
  write_file(folder / "VSM.INI", settings_text("0,10,50"));  // N = 3: 10 points of kind "A"
  write_file(folder / "keys.txt", SessionKeys()
                                      .start_and_calibrate()
                                      .configure("teste", 'A', 'P')
                                      .sample("FERRITA", 0, "0.1")
                                      .text());
  const std::string command = std::string(VSM_BINARY_PATH) + " --display headless --keys keys.txt";
  // script(1) gives the program a terminal for stdin, stdout and stderr.
  const std::string on_terminal =
      output_of("cd '" + folder.path().string() + "' && script -qec '" + command + "' /dev/null");
  std::vector<std::string> points;
  const std::regex line("vsm: Sample FERRITA, Segment [1-5]/5, point ([0-9]+) of 10, [^\r\n]*left");
  for (auto it = std::sregex_iterator(on_terminal.begin(), on_terminal.end(), line);
       it != std::sregex_iterator(); ++it)
    points.push_back((*it)[1]);
  const std::vector<std::string> expected = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
  EXPECT_EQ(points, expected) << on_terminal;

  EXPECT_EQ(folder.run({"--display", "headless", "--keys", "keys.txt"}).status, 3);
  EXPECT_EQ(folder.stderr_text().find("Sample FERRITA"), std::string::npos) << folder.stderr_text();
}

// Whether SDL is mapped into the process; nullopt when its map could not be read (the
// process has ended).
std::optional<bool> maps_sdl(pid_t pid) {
  const std::string maps = read_file("/proc/" + std::to_string(pid) + "/maps");
  if (maps.find("vsm") == std::string::npos) return std::nullopt;
  return maps.find("libSDL2") != std::string::npos;
}

// Xvfb on a display of its own for one test, stopped (by its pid) at the end.
class VirtualDisplay {
 public:
  VirtualDisplay() : name_(":" + std::to_string(100 + getpid() % 800)) {
    const std::string socket = "/tmp/.X11-unix/X" + name_.substr(1);
    std::vector<std::string> args = {"Xvfb",    name_, "-nolisten", "tcp",
                                     "-screen", "0",   "800x600x24"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    for (int i = 0; pid_ > 0 && i < 500 && !fs::exists(socket); ++i) usleep(10'000);
    ready_ = pid_ > 0 && fs::exists(socket);
  }
  ~VirtualDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  bool ready() const { return ready_; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

// A run at the instrument's pace, stopped once the controller is up: whether either
// process maps SDL by then (the window, when there is one, is open before the program
// asks its first question), and how the run ended.
struct SdlRun {
  std::optional<bool> maps_sdl;
  int status = -1;
};

SdlRun run_maps_sdl(const VsmFolder& folder, const std::vector<std::string>& args,
                    const std::vector<std::string>& environment) {
  RunningVsm vsm(folder, args, environment);
  SdlRun run;
  vsm.wait_until(
      [&] {
        if (vsm.controller_pid() <= 0) return false;
        const auto controller = maps_sdl(vsm.controller_pid());
        const auto guardian = maps_sdl(vsm.pid());
        if (!controller || !guardian) return false;
        run.maps_sdl = *controller || *guardian;
        return *run.maps_sdl || read_file(folder / "screen.log").find("Inic.") != std::string::npos;
      },
      60);
  vsm.send(SIGTERM);
  run.status = vsm.finish().status;
  return run;
}

TEST(HostStart, SdlIsOpenedOnlyForAWindow) {
  VsmFolder folder("sdl");
  folder.copy_demo_files();
  write_file(folder / "keys.txt", SessionKeys().start_and_calibrate().text());
  const std::vector<std::string> run = {"--speed",  "realtime",     "--keys",
                                        "keys.txt", "--screen-log", "screen.log"};
  std::vector<std::string> headless = {"--display", "headless"};
  headless.insert(headless.end(), run.begin(), run.end());
  // A loaded host can end a run by itself before the stop: it could not keep the card's time.
  const SdlRun without_window = run_maps_sdl(folder, headless, {});
  if (without_window.status == 5)
    GTEST_SKIP() << "the run could not keep the card's time:\n" << folder.stderr_text();
  EXPECT_EQ(without_window.status, 3) << folder.stderr_text();
  EXPECT_EQ(without_window.maps_sdl, std::optional<bool>(false));

  VirtualDisplay display;
  if (!display.ready()) GTEST_SKIP() << "no Xvfb to open a window on";
  std::filesystem::remove(folder / "screen.log");
  std::vector<std::string> window = {"--display", "window"};
  window.insert(window.end(), run.begin(), run.end());
  const SdlRun with_window =
      run_maps_sdl(folder, window, {"DISPLAY=" + display.name(), "WAYLAND_DISPLAY="});
  if (with_window.status == 5)
    GTEST_SKIP() << "the run could not keep the card's time:\n" << folder.stderr_text();
  EXPECT_EQ(with_window.status, 3) << folder.stderr_text();
  EXPECT_EQ(with_window.maps_sdl, std::optional<bool>(true));
}

}  // namespace
