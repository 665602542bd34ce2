#include "runcontrol/sample_dialogue.h"

#include <string>

#include "core/context.h"
#include "display/prompt_line.h"
#include "display/status_panel.h"
#include "runcontrol/holder_file.h"
#include "runcontrol/keyboard_helpers.h"
#include "runcontrol/upper_case.h"

namespace {
// A digit key gives its digit; every other key, Enter and extended keys included, gives 0.
float holder_number_of_key(const std::string& key) {
  if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') return static_cast<float>(key[0] - '0');
  return 0;
}

// The holder's curves fit a complete cycle of both curve kinds over the StepSequence:
// 3N - 3 hysteresis values and 2N - 1 remanence values.
bool holder_fits(const RunState& state) {
  const float n = state.step_count;
  const auto hysteresis_steps =
      static_cast<float>((static_cast<double>(state.holder_hysteresis_count) + 3) / 3);
  const auto remanence_steps =
      static_cast<float>((static_cast<double>(state.holder_remanence_count) + 1) / 2);
  return hysteresis_steps == n && remanence_steps == n;
}

// The line typed is kept for the journal, which records the mass as the operator gave it.
float ask_mass(Context& ctx, const char* question) {
  clear_prompt_line(ctx.screen);
  return input_number(ctx, question, &ctx.state.sample_mass_typed);
}
}  // namespace

void enter_sample(Context& ctx) {
  RunState& state = ctx.state;
  // A quotation mark would end the name's text item in the Collection file early.
  std::string name;
  do {
    clear_prompt_line(ctx.screen);
    name = input_line(ctx, "[Medid. 1/4] Nome da amostra");
  } while (name.find('"') != std::string::npos);
  state.sample_name = upper_case(name);
  show_sample_row(ctx.screen, state.sample_name);

  show_prompt(ctx.screen, "[Medid. 2/4] Numero (1-9) do porta-amostra (0 p/ nao descontar)? [0]");
  state.holder_number = holder_number_of_key(read_key(ctx));
  show_holder_row(ctx.screen, state.holder_number);

  if (state.holder_number == 0) {
    state.sample_mass = ask_mass(ctx, "[Medid. 3/4] Massa da amostra [g]");
  } else {
    load_holder_curve(ctx);
    if (state.holder_mass != 0 && holder_fits(state)) {
      const float total =
          ask_mass(ctx, "[Medid. 3/4] Massa [g]: amostra + porta-amost.+ tampa + PVC(6cm*6cm)");
      state.sample_mass =
          static_cast<float>(static_cast<double>(total) - static_cast<double>(state.holder_mass));
    } else {
      state.holder_number = 0;
      state.sample_mass =
          ask_mass(ctx, "[Medid. 3/4] N.o de etapas/nome do porta-amostra ruim. Massa da amostra");
    }
  }
  show_mass_row(ctx.screen, state.sample_mass);

  show_prompt(ctx.screen,
              "[Medid. 4/4] Inserir amostra e <CR>. Opcao: A)bortar (agora ou durante o ciclo).");
  state.aborted = 0;
  if (read_key(ctx) == "A") {
    state.pass_number = 2;
    state.aborted = 1;
  } else {
    state.pass_number = 1;
  }
}
