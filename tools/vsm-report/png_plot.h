#pragma once
// The figure on the program's own 640 x 480 VGA screen, written as PNG: the panels of
// svg_plot in a grid, hysteresis in yellow with crosses, its mirror half in dark grey,
// remanence in light cyan with boxes, error bars in the curve's colour; labels in the
// screen font's code page 437 text grid.
#include <string>
#include <vector>

#include "vsm-report/sample_report.h"

class Screen;

void draw_png_plot(Screen& screen, const std::vector<SampleReport>& samples);
// Draws on a screen with the console font and writes the PNG; throws FileError when the
// font or the file cannot be used.
void write_png_plot(const std::vector<SampleReport>& samples, const std::string& path);
