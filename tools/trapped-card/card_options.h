#pragma once
// The command line of tools/trapped-card:
//   trapped-card [--bench FILE] [--seed N] [--speed FACTOR] [--trace FILE] [--refuse-ioperm]
//                [--] PROGRAM [ARGUMENTS...]
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace trapped_card {

struct CardOptions {
  std::string bench_path;             // empty: the built-in demo bench
  std::optional<std::uint64_t> seed;  // none: the bench file's, else 1
  double speed = 1;                   // the card's time: this many times the wall clock
  std::string trace_path;             // every access the card answered, as vsm --trace
  bool refuse_ioperm = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> command;
};

struct CardOptionError {
  std::string message;
};

// args without the wrapper's own name. Throws CardOptionError.
CardOptions parse_card_options(const std::vector<std::string>& args);
std::string card_usage();

}  // namespace trapped_card
