#pragma once
// The card's PPIs set up again as at start-up (their mode words clear every output latch:
// the serial lines idle, both load selects released, whatever a controller cut off in the
// middle of a load left there), both field DACs to 0 with the card's serial protocol, fine
// DAC first (a fresh 16-bit shift and load overwrites any half-shifted word), then, once
// the field has had a second to settle, one field reading: what the guardian does after an
// unclean end of the controller, and what `vsm --zero-field` does. It allocates nothing while no
// pacer period is lost. A load that keeps losing periods asks for a key that cannot come: the word
// has been shifted and loaded four times all the same, and the other DAC still gets its 0.
#include <optional>

struct Context;

// Returns the field read after the loads, in mT; none when the reading itself kept losing
// pacer periods.
std::optional<float> zero_dacs_and_read_field(Context& ctx);
