/*
 * Sets the title on each call; the title is held by reference and must outlive the publisher.
 */
#include "platform/progress_output.h"

#include <iostream>

ProgressWatch::Publish progress_publisher(ProgressTitle& title, bool to_stderr) {
  return [&title, to_stderr](const std::string& text, bool point_end) {
    title.set(text);
    if (to_stderr && point_end) std::cerr << "vsm: " << text << std::endl;
  };
}
