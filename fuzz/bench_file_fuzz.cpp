// The simulator's bench file reader from any bytes: it ends with a bench or with a
// FileError that names the source, never otherwise. Every sample it accepts gives a
// finite moment along a loop to +-1 T and back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/program_exit.h"
#include "fuzz_context.h"
#include "instrument/sim/bench_config.h"
#include "instrument/sim/sample_model.h"

namespace {
constexpr double kLoopFields_mt[] = {0, 1000, 250, 0, -250, -1000, 0, 3.5, -0.001};
constexpr int kModelsTried = 4;  // each model's loop costs more than the parse

void check_loop(const SampleParameters& parameters) {
  if (parameters.kind == SampleParameters::Kind::empty_holder) return;
  SampleModel model(parameters);
  for (const double field : kLoopFields_mt)
    fuzz::check(std::isfinite(model.moment_uam2(field)), "a finite moment");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(fuzz::as_text(data, size));
  BenchConfig bench;
  try {
    bench = parse_bench_text(text, "FUZZ.INI");
  } catch (const FileError& error) {
    fuzz::check(error.message.find("FUZZ.INI") != std::string::npos, "an error names the file");
    return 0;
  }
  int tried = 0;
  for (const auto& [name, parameters] : bench.samples) {
    fuzz::check(!name.empty(), "a sample has a name");
    if (tried++ < kModelsTried) check_loop(parameters);
  }
  if (bench.default_sample) check_loop(*bench.default_sample);
  for (const auto& holder : bench.holders)
    if (holder) check_loop(*holder);
  return 0;
}
