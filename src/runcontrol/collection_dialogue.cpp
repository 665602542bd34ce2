#include "runcontrol/collection_dialogue.h"

#include <string>

#include "core/context.h"
#include "core/program_exit.h"
#include "cycle/file_probe.h"
#include "display/prompt_line.h"
#include "display/status_panel.h"
#include "runcontrol/collection_name.h"
#include "runcontrol/keyboard_helpers.h"
#include "runcontrol/other_file_question.h"

void configure_collection(Context& ctx) {
  RunState& state = ctx.state;
  // An empty name is asked again; so is one with a quotation mark, which no reader of
  // the program's files could take back as one text item.
  std::string answer;
  do {
    clear_prompt_line(ctx.screen);
    answer = input_line(ctx, "[Config. 1/5] Nome da colecao (arquivo dos dados)");
  } while (answer.empty() || answer.find('"') != std::string::npos);
  state.collection_file_name = collection_file_name_from(answer);
  // The file is tried now, with both DACs at 0, so that a file or folder that cannot be
  // written is told before a Sample is measured, not after.
  for (;;) {
    try {
      probe_file_for_writing(state.collection_file_name, ProbeOpen::read_write);
      break;
    } catch (const FileError& error) {
      state.collection_file_name = ask_other_file(ctx, error, state.collection_file_name);
    }
  }
  show_collection_row(ctx.screen, state.collection_file_name);

  show_prompt(ctx.screen,
              "[Config. 2/5] Executar ciclo de: R)emanescencia, H)isterese ou A)mbos? [A]");
  state.cycle_kind = read_choice(ctx, "RHA", 'A');
  if (state.cycle_kind == "A") {
    show_prompt(ctx.screen, "[Config. 3/5] Executar ciclos: em P)aralelo ou em S)erie? [P]");
    state.cycle_order = read_choice(ctx, "PS", 'P');
  }
  show_prompt(ctx.screen, "[Config. 4/5] Iniciar o ciclo em: H= Z)ero ou H= M)aximo? [Z]");
  state.cycle_start = read_choice(ctx, "ZM", 'Z');
  show_prompt(ctx.screen,
              "[Config. 5/5] Reverter/terminar o ciclo em: H= M)inimo/maximo ou M= Z)ero? [M]");
  state.cycle_turn = read_choice(ctx, "MZ", 'M');
}
