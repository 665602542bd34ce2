/*
 * Plays the operator by looking for known fragments in the prompt row; the first match decides,
 * and at most one action follows. The sample's name and holder are gathered at earlier prompts and
 * kept, so the mounting prompt uses whatever was remembered last.
 */
#include "instrument/sim/bench_operator.h"

#include <charconv>

namespace {
constexpr std::string_view attenuator_prompt = "Colocar 'ATTENUATOR' em ";

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The whole number after the attenuator prompt's words, or 0 when there is none.
int attenuator_factor(std::string_view prompt) {
  // The caller has checked that the row starts with these words; substr would throw on a shorter
  // row.
  std::string_view rest = prompt.substr(attenuator_prompt.size());
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  int factor = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), factor);
  // Parsing stops at the first character that is not a digit, so "10 e" gives 10; a number too
  // large for int gives 0.
  if (error != std::errc() || end == rest.data()) return 0;
  return factor;
}
}  // namespace

void BenchOperator::key_taken(std::string_view prompt_row, const std::string& key) {
  if (prompt_row.starts_with(attenuator_prompt)) {
    if (const int factor = attenuator_factor(prompt_row); factor > 0) {
      instrument_.set_attenuator(static_cast<float>(factor));
    }
  } else if (contains(prompt_row, "[Inic. 3/4]")) {
    instrument_.set_attenuator(1);
  } else if (contains(prompt_row, "[Inic. 4/4]")) {
    instrument_.mount_calibrator();
  } else if (contains(prompt_row, "Retirar calibrador")) {
    instrument_.remove_sample();
  } else if (contains(prompt_row, "[Medid. 2/4]")) {
    const bool digit = key.size() == 1 && key[0] >= '0' && key[0] <= '9';
    holder_number_ = digit ? key[0] - '0' : 0;
  } else if (contains(prompt_row, "[Medid. 4/4]")) {
    if (key != "A" && key != "a") instrument_.mount_sample(sample_name_, holder_number_);
  }
}

void BenchOperator::line_entered(std::string_view prompt_row, const std::string& line) {
  if (!contains(prompt_row, "[Medid. 1/4]")) return;
  std::string name(line);
  const auto first = name.find_first_not_of(' ');
  // A line of blanks only has no first position and is erased whole.
  name.erase(0, first == std::string::npos ? name.size() : first);
  sample_name_ = bench_sample_name(name);
}
