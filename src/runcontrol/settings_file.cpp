#include "runcontrol/settings_file.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "core/context.h"
#include "display/prompt_line.h"
#include "numeric/number_text.h"
#include "numeric/numeric_value.h"
#include "runcontrol/item_reader.h"
#include "runcontrol/keyboard_helpers.h"

namespace {
constexpr const char* kSettingsFile = "VSM.INI";
constexpr const char* kStepsKey = "SEQ.ETAPAS";
constexpr const char* kReferenceMassKey = "MASS.CALIBRADOR";
constexpr const char* kHolderFileKey = "ARQ.PORTA-AMOSTRAS";
constexpr int kMaxSteps = 20;
constexpr const char* kTooManyStepsMessage =
    "SEQ.ETAPAS tem mais de 20 valores: usados os 20 primeiros. <CR>.";

// Reads the StepSequence from the front of the value text, value after value: each value
// is taken by its numeric value and then as many characters are removed as its standard
// number text has, sign position included. Reading stops at the first value beyond the
// capacity, which is not stored: the rest cannot change the result, and a long line (of
// blanks, say) would otherwise take time quadratic in its length. Returns whether there
// were more values than the capacity.
bool read_steps(RunState& state, std::string_view text) {
  int count = 0;
  while (!text.empty() && count <= kMaxSteps) {
    const float value = numeric_value(text);
    ++count;
    if (count <= kMaxSteps) state.step_values[count] = value;
    const std::size_t used = number_text(value).size() + (value >= 0 ? 1 : 0);
    text.remove_prefix(std::min(used, text.size()));
  }
  state.step_count = static_cast<float>(std::min(count, kMaxSteps));
  return count > kMaxSteps;
}
}  // namespace

void read_settings(Context& ctx) {
  ItemReader reader = ItemReader::open(kSettingsFile);
  read_settings_from(ctx, reader);
}

void read_settings_from(Context& ctx, ItemReader& reader) {
  if (read_settings_values(ctx.state, reader)) {
    show_prompt(ctx.screen, kTooManyStepsMessage);
    wait_any_key(ctx);
  }
}

bool read_settings_values(RunState& state, ItemReader& reader) {
  bool too_many_steps = false;
  while (!reader.at_end()) {
    const std::string key = reader.read_text();
    const std::string value = reader.read_rest_of_line();
    if (key == kStepsKey) {
      too_many_steps = read_steps(state, value);
    } else if (key == kReferenceMassKey) {
      state.reference_mass = numeric_value(value);
    } else if (key == kHolderFileKey) {
      state.holder_file_name = value;
    }
  }
  return too_many_steps;
}
