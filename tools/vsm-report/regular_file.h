#pragma once
// Opening an input of vsm-report: only a regular file is read. A FIFO would wait for a
// writer that may never come, and a device (/dev/zero) may never end.
#include <string>

// The descriptor of the file, opened for reading without waiting and then checked. Throws
// FileError with the platform's message, or "Not a regular file".
int open_regular_file(const std::string& path);
