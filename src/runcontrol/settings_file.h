#pragma once
// VSM.INI: the StepSequence, the reference mass and the sample-holder file name.
struct Context;
struct RunState;
class ItemReader;

void read_settings(Context& ctx);
// The same from a file already read, e.g. the text of one in memory.
void read_settings_from(Context& ctx, ItemReader& reader);
// The values alone, without the dialogue (for tools reading a VSM.INI); returns whether
// the StepSequence had more than 20 values, of which the first 20 are kept.
bool read_settings_values(RunState& state, ItemReader& reader);
