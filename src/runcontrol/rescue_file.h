#pragma once
// Where a measured Sample goes when the run is stopped while its Collection file cannot be
// written: a Collection file of a new name, VSMRESC1.VSM (then 2, 3, ...), in the working
// folder, or, when that fails too, in the user's home folder.
#include <string>

// Writes the record to the first such name that did not exist yet; returns its path, or
// an empty text when no rescue file could be written.
std::string write_rescue_file(const std::string& record);
