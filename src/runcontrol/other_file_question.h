#pragma once
// The question after a Collection file could not be written: the platform's reason, and
// the file to try next (Enter tries the same one again).
#include <string>

struct Context;
struct FileError;

// Asks "Erro (<reason>). Outro arquivo (<CR> repete)?" and returns the Collection file
// name to try next. The reason also goes to the notes said on stderr at the end.
std::string ask_other_file(Context& ctx, const FileError& error, const std::string& file);
