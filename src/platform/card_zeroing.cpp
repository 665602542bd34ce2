#include "platform/card_zeroing.h"

#include "core/context.h"
#include "instrument/field_output.h"
#include "instrument/field_readout.h"

namespace {
// The magnet's field follows its current with a lag of a fraction of a second: the one
// reading is taken once it has settled, so it shows where the field was left.
constexpr double kSettlingS = 1;
}  // namespace

float zero_dacs_and_read_field(Context& ctx) {
  write_fine_dac(ctx, 0);
  write_main_dac(ctx, 0);
  ctx.clock.pause_s(kSettlingS);
  read_field(ctx);
  return static_cast<float>(static_cast<double>(ctx.state.field_count) * ctx.state.field_scale);
}
