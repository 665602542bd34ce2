/*
 * Turns bench text, from a file or built in, into a BenchConfig through parse_bench_text, with
 * FileError for a file that cannot be opened or read.
 */
#include "instrument/sim/bench_config.h"

#include <cerrno>
#include <fstream>
#include <sstream>

#include "core/file_errors.h"
#include "core/printable_text.h"
#include "core/program_exit.h"

std::string read_bench_text(const std::string& path) {
  // Cleared so that an older error is not reported as the reason this open failed.
  errno = 0;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    const std::string reason = errno != 0 ? file_error_message(errno, path) : "cannot be opened";
    throw FileError{"Bench file " + printable_text(path) + ": " + reason};
  }
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) throw FileError{"Bench file " + printable_text(path) + ": cannot be read"};
  return text.str();
}

BenchConfig load_bench_file(const std::string& path) {
  return parse_bench_text(read_bench_text(path), path);
}

BenchConfig default_bench() {
  return parse_bench_text(default_bench_text, "(built-in)");
}
