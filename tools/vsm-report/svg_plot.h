#pragma once
// The figure as SVG: one panel per split Sample record, M (uAm2) against H (mT), each point
// with its error bars (dH across, dM up and down); hysteresis as a solid line with round
// markers, its mirror half (Segments 4 and 5) dotted, remanence dashed with square markers.
#include <string>
#include <vector>

#include "vsm-report/sample_report.h"

std::string svg_plot(const std::vector<SampleReport>& samples);
