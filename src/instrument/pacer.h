#pragma once
// Channel 2 of the PC's interval timer as the pacer of every converter sequence, and the
// set-up of the I/O card's two 8255s. Interrupts are masked while the pacer runs. Each
// wait checks on the instrument's monotonic clock (Clock::monotonic_ns) that no pacer
// period was lost; a sequence that lost one is run again, never used.
#include <cstdint>

#include "core/context.h"
#include "core/timing_budget.h"

class PortIo;

// The period of channel 2 for a divisor, and the longer one the watch judges the waits by.
std::int64_t timer_period_ns(std::uint16_t divisor);
std::int64_t watch_period_ns(std::uint16_t divisor);

// 0x92 to 0x303, then 0x80 to 0x307; once, before any other port access.
void init_io_card(PortIo& ports);
// Computes the divisor from 1193280 / frequency, masks interrupts and starts channel 2 as
// a square-wave generator with its gate open; kind says which timing budget the sequence
// is held to.
void start_pacer(Context& ctx, float frequency_hz, SequenceKind kind);
// Returns at the next falling edge of channel 2's output.
void wait_pacer_period(Context& ctx);
// Closes the gate, switches the speaker data bit off and unmasks interrupts; then the
// context's sequence_ended, if any.
void stop_pacer(Context& ctx);

// A sequence is repeated this many times in a row before the operator is told.
inline constexpr int kMaxSequenceRepeats = 3;

// Tells the operator on the PromptLine that the sequence named by what (e.g. "leitura de
// H") kept losing pacer periods, and waits for a key.
void report_lost_periods(Context& ctx, const char* what);

// Runs sequence (one converter sequence, start_pacer to stop_pacer, whose results it keeps
// to itself) until it runs without losing a pacer period and within its timing budget. Every run
// after a broken one counts in repeated_sequences; after kMaxSequenceRepeats broken repeats in a
// row the operator is told and the sequence is tried again after the key. The caller takes the
// results only when this returns, so nothing from a broken sequence is stored or shown.
template <class Sequence>
void run_intact(Context& ctx, const char* what, Sequence&& sequence) {
  for (int repeats = 0;; ++repeats) {
    sequence();
    if (ctx.state.pacer_watch.sequence_intact()) return;
    if (repeats == kMaxSequenceRepeats) {
      report_lost_periods(ctx, what);
      repeats = -1;
    }
    ctx.state.repeated_sequences += 1;
  }
}
