#pragma once
// VSM.INI: the StepSequence, the reference mass and the sample-holder file name.
#include <optional>
#include <string>

struct Context;
struct RunState;
class ItemReader;

// Reads VSM.INI. A file the operator must correct is refused with what is wrong and where, on
// the PromptLine ("... corrigir VSM.INI e <CR>."), and read again after the key, until it is
// right: a key the program does not know or an empty line (which would hide the next line),
// a key given twice or missing, a StepSequence value that does not read as it is written
// or is negative, more than 20 values, a reference mass that is not one number above 0.
void read_settings(Context& ctx);
// One reading of a file already open, e.g. the text of one in memory: false when it was
// refused (after the operator was told and pressed a key).
bool read_settings_from(Context& ctx, ItemReader& reader);
// The values alone, without the dialogue (for tools reading a VSM.INI). The values are
// stored as the file's records give them, whatever its mistakes, except a refused
// StepSequence of more than 20 values, which leaves the stored one unchanged. Returns the
// PromptLine message of the file's first mistake, or nullopt for a file that is right.
std::optional<std::string> read_settings_values(RunState& state, ItemReader& reader);
