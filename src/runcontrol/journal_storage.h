#pragma once
// Storing the measurement journal beside the Collection file (DADOS.VSM gets
// DADOS.VSM.jsonl). The Collection record is the product and the journal an addition: a
// journal that cannot be written never stops the run nor touches the record, but the
// operator is told at once and the console at the end of the run.
#include <string>

struct Context;

std::string journal_file_name(const std::string& collection_file_name);
// A calibration has ended: the Samples after it belong to a new session, whose line goes
// into each journal before its first Sample.
void begin_journal_session(Context& ctx);
// Appends the current Sample (stored or aborted), after the session line when due, in one
// write; a failed write leaves the journal as it was.
void store_sample_journal(Context& ctx);
// The journal of a rescue file of the current Sample (rescue_file + ".jsonl"), a new file
// with the session line and the Sample's line; false when it existed already or could not
// be written.
bool store_rescue_journal(Context& ctx, const std::string& rescue_file);
