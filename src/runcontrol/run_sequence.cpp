#include "runcontrol/run_sequence.h"
#include "display/screen.h"

#include <string>

#include "calibration/calibrate.h"
#include "core/context.h"
#include "core/program_exit.h"
#include "cycle/cycle_engine.h"
#include "cycle/journal_points.h"
#include "display/graph_frames.h"
#include "display/prompt_line.h"
#include "display/status_panel.h"
#include "instrument/drive_tables.h"
#include "instrument/field_output.h"
#include "instrument/pacer.h"
#include "runcontrol/collection_dialogue.h"
#include "runcontrol/journal_storage.h"
#include "runcontrol/keyboard_helpers.h"
#include "runcontrol/sample_dialogue.h"
#include "runcontrol/sample_storage.h"
#include "runcontrol/settings_file.h"

namespace {
enum class Phase { reinitialisation, configuration, next_sample };

constexpr int kEndBells = 3;

void zero_both_dacs(Context& ctx) {
  write_fine_dac(ctx, 0);
  write_main_dac(ctx, 0);
}

// Both DACs to 0, the fresh screen, the first question, VSM.INI, the operator's set-up of
// the front panel and the calibration. Returns false when the operator ends the program.
bool reinitialise(Context& ctx) {
  RunState& state = ctx.state;
  state.holder_number = 0;
  state.attenuation = 1;
  zero_both_dacs(ctx);

  ctx.screen.enter_graphics_mode();
  show_title(ctx.screen);
  show_all_status_labels(ctx.screen);
  draw_empty_frames(ctx.screen);

  show_prompt(ctx.screen,
              "OBS:O arq. VSM.INI traz a seq. de etapas, a massa do calibr. etc. F)im ou <CR>?");
  if (read_key(ctx) == "F") return false;

  show_prompt(ctx.screen, "Lendo arquivo VSM.INI...");
  read_settings(ctx);

  show_prompt(ctx.screen,
              "[Inic. 1/4] Colocar 'VSM/OFF/DIAL' em 'VSM' (=controle via computador) e <CR>.");
  wait_any_key(ctx);
  show_prompt(ctx.screen, "[Inic. 2/4] Pressionar 'SET POWER' (=eletroima desbloqueado) e <CR>.");
  wait_any_key(ctx);
  show_prompt(ctx.screen, "[Inic. 3/4] Colocar 'ATTENUATOR' em 1 (=maxima sensibilidade) e <CR>.");
  wait_any_key(ctx);
  state.attenuation = 1;
  show_attenuation_row(ctx.screen, state.attenuation);
  show_prompt(ctx.screen,
              "[Inic. 4/4] Inserir o calibrador (FeSO4, sal verde) no braco vibrante e <CR>.");
  wait_any_key(ctx);

  calibrate(ctx);
  begin_journal_session(ctx);
  return true;
}

void configure(Context& ctx) {
  using namespace status_row;
  show_status_labels(ctx.screen, {kCollection, kSample, kMass, kHolder, kSegment, kField, kMoment});
  show_attenuation_row(ctx.screen, ctx.state.attenuation);
  configure_collection(ctx);
}

// The Sample given up inside a point: aborted as at the end of a point, with what was
// measured so far in its journal.
void abandon_sample(RunState& state) {
  state.point_under_way = false;
  state.pass_number = 2;
  state.aborted = 1;
}

// The Sample's cycle. Given up at the question after lost periods ("A"), it ends as an
// aborted one, both DACs zeroed. A run that stops because no operator answered that question
// journals the Sample as aborted first; the host then zeroes the DACs.
void run_cycle_to_its_end(Context& ctx) {
  try {
    run_sample_cycle(ctx);
  } catch (const SampleAbandoned&) {
    abandon_sample(ctx.state);
    zero_both_dacs(ctx);
  } catch (const ProgramExit& e) {
    if (e.status != kStatusCannotKeepTime) throw;
    abandon_sample(ctx.state);
    end_sample_journal(ctx);
    store_sample_journal(ctx);
    throw;
  }
}

// One Sample from its entry to its record and its journal line; an aborted Sample has only
// the journal line.
void next_sample(Context& ctx) {
  using namespace status_row;
  RunState& state = ctx.state;
  show_collection_row(ctx.screen, state.collection_file_name);
  show_status_labels(ctx.screen, {kSample, kMass, kHolder, kSegment, kField, kMoment});
  show_attenuation_row(ctx.screen, state.attenuation);

  enter_sample(ctx);
  start_sample_journal(ctx);
  if (state.aborted == 0)
    run_cycle_to_its_end(ctx);
  else
    zero_both_dacs(ctx);  // abandoned at [Medid. 4/4], before the cycle
  end_sample_journal(ctx);
  if (state.aborted == 0) save_sample(ctx);
  store_sample_journal(ctx);
}

// Returns "P", "C", "R" or "F".
std::string end_menu(Context& ctx) {
  RunState& state = ctx.state;
  for (int i = 0; i < kEndBells; ++i) ctx.clock.bell();
  if (state.attenuation != 1) {
    state.attenuation = 1;
    show_prompt(ctx.screen, "Colocar 'ATTENUATOR' em 1 e <CR>.");
    wait_any_key(ctx);
  }
  show_prompt(ctx.screen,
              "P)rox. amostra, mudar C)onfiguracao (arq./estrategia), R)einicializar ou F)im?");
  return read_choice(ctx, "PCRF", 0);
}
}  // namespace

// The constants of the field and moment readout are RunState's initial values; they are
// set once here by its construction and survive every re-initialisation.
void start_up(Context& ctx) {
  init_io_card(ctx.ports);
  fill_drive_tables(ctx.state);
}

void run_program(Context& ctx) {
  Phase phase = Phase::reinitialisation;
  for (;;) {
    if (phase == Phase::reinitialisation && !reinitialise(ctx)) return;
    if (phase != Phase::next_sample) configure(ctx);
    next_sample(ctx);

    const std::string choice = end_menu(ctx);
    if (choice == "F") {
      ctx.screen.leave_graphics_mode();
      return;
    }
    phase = choice == "P"   ? Phase::next_sample
            : choice == "C" ? Phase::configuration
                            : Phase::reinitialisation;
  }
}
