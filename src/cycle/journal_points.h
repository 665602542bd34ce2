#pragma once
// The measurement journal's record of the current Sample, captured as the cycle goes: the
// Sample's times and every moment measurement with the values measure_point computed on the
// way to the stored point.
struct Context;
struct RunState;

// The Sample's cycle starts: the journal of the previous Sample is dropped.
void start_sample_journal(Context& ctx);
void end_sample_journal(Context& ctx);

// A field step starts, for the signed step value.
void journal_step_started(RunState& state, float step_mt);
// The moment of one curve kind is measured and stored at the current point. measured is the
// scaled moment before the holder correction; point_moment holds it corrected, and the
// table the stored value.
void journal_moment(Context& ctx, bool remanence, float attenuation_before, float measured);
// The step's two field readings are in (before a remanence point zeroes the field).
void journal_fields_read(RunState& state);
