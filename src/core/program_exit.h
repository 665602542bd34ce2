#pragma once
// How the host ends the run from deep inside a wait: thrown by the platform (a closed
// window, Ctrl-C, SIGTERM, keys run out in headless mode) and by the file layer (the
// platform's file error), caught only by the host's entry point, which zeroes both field
// DACs before the program returns to the system.
#include <string>
#include <utility>

#include "core/printable_text.h"

struct ProgramExit {
  int status;  // 0 "F", 1 file error, 3 stopped from outside
};

// A file error with the platform's message ("File not found", "Input past end of file",
// "Bad file name", "Path not found", "Disk full", ...). The screen shows the message as the
// instrument's operators know it; the host's stderr names the file too.
struct FileError {
  FileError(std::string message_text, std::string file_path = {})
      : message(std::move(message_text)), path(std::move(file_path)) {}
  std::string message;
  std::string path;  // the file it concerns, when known
};

// "VSM.INI: File not found", or the message alone when no file is known; a name's control
// characters escaped.
inline std::string named_file_error(const FileError& e) {
  return e.path.empty() ? e.message : printable_text(e.path) + ": " + e.message;
}
