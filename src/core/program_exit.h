#pragma once
// How the host ends the run from deep inside a wait: thrown by the platform (a closed
// window, Ctrl-C, SIGTERM, keys run out in headless mode) and by the file layer (the
// platform's file error), caught only by the host's entry point, which zeroes both field
// DACs before the program returns to the system.
#include <string>

struct ProgramExit {
  int status;  // 0 "F", 1 file error, 3 stopped from outside
};

// A file error with the platform's message ("File not found", "Input past end of file",
// "Bad file name", "Path not found", "Disk full", ...).
struct FileError {
  std::string message;
};
