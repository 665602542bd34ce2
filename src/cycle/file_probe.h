#pragma once
// Finding out, before anything is measured, whether a file named for output can be written
// where it is named: an existing file is opened as its writer will open it and closed
// again untouched; for a new one, its folder must be there and writable with the program's
// rights. Nothing is created or written either way (another program appending to the same
// name at the same time must find nothing of the probe's).
#include <string>

enum class ProbeOpen {
  read_write,  // as a Collection file is appended to (its end is read first)
  write_only,  // as a file written whole is created
};

// Throws FileError with the platform's message when the file could not be written.
void probe_file_for_writing(const std::string& path, ProbeOpen how);
