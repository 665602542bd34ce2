#include "runcontrol/settings_file.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/context.h"
#include "display/prompt_line.h"
#include "numeric/number_text.h"
#include "numeric/numeric_value.h"
#include "runcontrol/item_reader.h"
#include "runcontrol/keyboard_helpers.h"
#include "runcontrol/settings_mistakes.h"

namespace {
constexpr const char* kSettingsFile = "VSM.INI";
constexpr const char* kStepsKey = "SEQ.ETAPAS";
constexpr const char* kReferenceMassKey = "MASS.CALIBRADOR";
constexpr const char* kHolderFileKey = "ARQ.PORTA-AMOSTRAS";
constexpr int kMaxSteps = 20;
// An unknown key is shown cut to this length, so the message keeps its end on the line.
constexpr std::size_t kShownKey = 16;
// A refused StepSequence is counted up to here: a line of more values is no StepSequence,
// and each value can take time in the length of the rest of the line.
constexpr int kCountedSteps = 99;

// Reads the StepSequence from the front of the value text, value after value: each value
// is taken by its numeric value and then as many characters are removed as its standard
// number text has, sign position included. A sequence of more than 20 values is refused:
// the stored one is left as it was. Returns the number of values, at most kCountedSteps + 1.
int read_steps(RunState& state, std::string_view text) {
  std::array<float, kMaxSteps + 1> values{};
  int count = 0;
  while (!text.empty() && count <= kCountedSteps) {
    const float value = numeric_value(text);
    const std::size_t used = number_text(value).size() + (value >= 0 ? 1 : 0);
    // Blanks in front do not change the value read, so while at least `used` of them
    // lead, each removal takes blanks only and the same value is read again.
    const std::size_t blanks = std::min(text.find_first_not_of(" \t\r\n"), text.size());
    const std::size_t repeats = std::max<std::size_t>(1, blanks / used);
    for (std::size_t r = 0; r < repeats && count <= kCountedSteps; ++r) {
      ++count;
      if (count <= kMaxSteps) values[count] = value;
      text.remove_prefix(std::min(used, text.size()));
    }
  }
  if (count > kMaxSteps) return count;
  std::copy(values.begin() + 1, values.begin() + 1 + count, state.step_values.begin() + 1);
  state.step_count = static_cast<float>(count);
  return count;
}

std::string too_many_steps_message(int count) {
  const std::string counted =
      count > kCountedSteps ? "mais de " + std::to_string(kCountedSteps) : std::to_string(count);
  return "SEQ.ETAPAS tem " + counted + " valores (maximo 20): corrigir VSM.INI e <CR>.";
}

std::string mistake_message(int line, const std::string& what) {
  return "Linha " + std::to_string(line) + ": " + what + ": corrigir VSM.INI e <CR>.";
}

constexpr std::array<const char*, 3> kKeys = {kStepsKey, kReferenceMassKey, kHolderFileKey};
// The line where each key was given, 0 while it was not.
using KeyLines = std::array<int, kKeys.size()>;

// The mistake of one record's value, or nullopt.
std::optional<std::string> value_mistake(const std::string& key, const std::string& value) {
  if (key == kStepsKey) {
    if (auto what = step_sequence_mistake(value)) return key + " " + *what;
  } else if (key == kReferenceMassKey) {
    if (auto what = reference_mass_mistake(value)) return key + " " + *what;
  }
  return std::nullopt;
}

// The mistake of one record, as the PromptLine shows it, or nullopt; notes where its key was.
std::optional<std::string> record_mistake(int line, const std::string& key,
                                          const std::string& value, KeyLines& key_lines) {
  if (key.empty()) return mistake_message(line, "linha vazia (esconde a seguinte)");
  const auto known = std::find(kKeys.begin(), kKeys.end(), key);
  if (known == kKeys.end())
    return mistake_message(line, "chave " + quoted_excerpt(key, kShownKey) + " desconhecida");
  int& first = key_lines[static_cast<std::size_t>(known - kKeys.begin())];
  if (first != 0)
    return mistake_message(line, key + " repetida (linha " + std::to_string(first) + ")");
  first = line;
  if (auto what = value_mistake(key, value)) return mistake_message(line, *what);
  return std::nullopt;
}
}  // namespace

void read_settings(Context& ctx) {
  for (;;) {
    ItemReader reader = ItemReader::open(kSettingsFile);
    if (read_settings_from(ctx, reader)) return;
  }
}

bool read_settings_from(Context& ctx, ItemReader& reader) {
  const std::optional<std::string> mistake = read_settings_values(ctx.state, reader);
  if (!mistake) return true;
  show_prompt(ctx.screen, *mistake);
  wait_any_key(ctx);
  return false;
}

std::optional<std::string> read_settings_values(RunState& state, ItemReader& reader) {
  KeyLines key_lines{};
  std::optional<std::string> mistake;
  int refused = 0;
  while (!reader.at_end()) {
    const int line = reader.line_number();
    const std::string key = reader.read_text();
    const std::string value = reader.read_rest_of_line();
    if (!mistake) mistake = record_mistake(line, key, value, key_lines);
    if (key == kStepsKey) {
      // The last occurrence counts, refused or not.
      const int count = read_steps(state, value);
      refused = count > kMaxSteps ? count : 0;
    } else if (key == kReferenceMassKey) {
      state.reference_mass = numeric_value(value);
    } else if (key == kHolderFileKey) {
      state.holder_file_name = value;
    }
  }
  if (mistake) return mistake;
  if (refused != 0) return too_many_steps_message(refused);
  for (std::size_t k = 0; k < kKeys.size(); ++k)
    if (key_lines[k] == 0)
      return std::string("Falta a chave ") + kKeys[k] + ": corrigir VSM.INI e <CR>.";
  return std::nullopt;
}
