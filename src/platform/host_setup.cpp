#include "platform/host_setup.h"

#include <iostream>

#include "core/printable_text.h"

// Whatever a message quotes from outside (a path, a name from a file) is shown escaped.
void report(const std::string& message) {
  std::cerr << "vsm: " << printable_lines(message) << '\n';
}
