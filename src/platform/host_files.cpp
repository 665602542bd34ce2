#include "platform/host_files.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "core/program_exit.h"
#include "cycle/file_probe.h"
#include "platform/journal_instrument.h"

namespace {

bool open_output(OutputFile& out, const std::string& path, const char* what) {
  if (path.empty()) return true;
  if (out.open(path)) return true;
  report("cannot create the " + std::string(what) + " " + path + ": " + std::strerror(errno));
  return false;
}

// Every file the command line names, read or created with the rights the program runs with
// from now on; false (after a message) when one cannot be.
bool open_files(HostSetup& setup) {
  const HostOptions& options = setup.options;
  if (!options.keys_path.empty()) setup.keys = load_key_script(options.keys_path);
  // The screenshot is written at the end: tried now, so a path that cannot take it is
  // told before the session, not after it.
  if (!options.screenshot_path.empty()) {
    try {
      probe_file_for_writing(options.screenshot_path, ProbeOpen::write_only);
    } catch (const FileError& e) {
      report("cannot create the screenshot " + named_file_error(e));
      return false;
    }
  }
  if (!options.trace_path.empty() &&
      !setup.trace.open(options.trace_path, setup.trace_whole_bytes)) {
    report("cannot create the trace file " + options.trace_path + ": " + std::strerror(errno));
    return false;
  }
  return open_output(setup.screen_log, options.screen_log_path, "screen log");
}

}  // namespace

// The shared card is built from it.
void read_bench(HostSetup& setup) {
  const HostOptions& options = setup.options;
  const std::string bench_text = options.bench_path.empty() ? std::string(default_bench_text)
                                                            : read_bench_text(options.bench_path);
  setup.bench = options.bench_path.empty() ? default_bench()
                                           : parse_bench_text(bench_text, options.bench_path);
  setup.seed = options.seed.value_or(setup.bench.seed.value_or(kDefaultSeed));
  setup.instrument =
      simulated_instrument_description(options.bench_path, bench_text, setup.seed, setup.speed);
}

// open_files, with its errors reported: the status to end with, or 0 to go on.
int open_files_reported(HostSetup& setup) {
  try {
    return open_files(setup) ? 0 : kStatusUsage;
  } catch (const KeyScriptError& e) {
    report(e.message);
  } catch (const FileError& e) {  // the bench file
    report(named_file_error(e));
  }
  return kStatusUsage;
}
