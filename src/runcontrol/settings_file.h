#pragma once
// VSM.INI: the StepSequence, the reference mass and the sample-holder file name.
struct Context;
struct RunState;
class ItemReader;

// Reads VSM.INI; a StepSequence of more than 20 values is refused and the operator asked to
// correct the file, which is then read again, until it fits.
void read_settings(Context& ctx);
// One reading of a file already open, e.g. the text of one in memory: false when its
// StepSequence was refused (after the operator was told and pressed a key).
bool read_settings_from(Context& ctx, ItemReader& reader);
// The values alone, without the dialogue (for tools reading a VSM.INI). Returns 0, or the
// number of values of a refused StepSequence (more than 20; 100 stands for more than 99),
// which leaves the stored one unchanged.
int read_settings_values(RunState& state, ItemReader& reader);
