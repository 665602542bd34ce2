#include "platform/card_zeroing.h"

#include <new>

#include "core/context.h"
#include "core/program_exit.h"
#include "instrument/field_readout.h"
#include "instrument/pacer.h"
#include "platform/run_guard.h"

namespace {
// The magnet's field follows its current with a lag of a fraction of a second: the one
// reading is taken once it has settled, so it shows where the field was left.
constexpr double kSettlingS = 1;
}  // namespace

std::optional<float> zero_dacs_and_read_field(Context& ctx) {
  // A controller cut off inside a load may have left a load select set on 0x305: every
  // clock rise would then load the shift register's old word into that DAC. The PPIs'
  // mode words clear every output latch, as at start-up: selects released, clock low.
  init_io_card(ctx.ports);
  zero_field_dacs(ctx);
  try {
    ctx.clock.pause_s(kSettlingS);
    read_field(ctx);
  } catch (const ProgramExit&) {
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  return static_cast<float>(static_cast<double>(ctx.state.field_count) * ctx.state.field_scale);
}
