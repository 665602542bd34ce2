#pragma once
// Finding out, before anything is measured, whether a file named for output can be written
// where it is named: an existing file is opened as its writer will open it and closed
// again untouched; a new one is created and removed again. Nothing is written either way.
#include <string>

enum class ProbeOpen {
  read_write,  // as a Collection file is appended to (its end is read first)
  write_only,  // as a file written whole is created
};

// Throws FileError with the platform's message when the file could not be written.
void probe_file_for_writing(const std::string& path, ProbeOpen how);
