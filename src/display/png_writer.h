#pragma once
// The screen as a PNG image in the VGA palette.
#include <string>

class Screen;

// Throws FileError (platform/program_exit.h) when the file cannot be written.
void write_png(const Screen& screen, const std::string& path);
