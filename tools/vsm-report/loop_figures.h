#pragma once
// The figures of a Sample's loop, each with its error carried from the points' dM and dH
// (independent standard errors, combined in quadrature).
#include <optional>
#include <string>

#include "vsm-report/sample_report.h"

struct Figure {
  std::optional<double> value;  // none when the record cannot give it
  double error = 0;             // same unit as the value
  std::string note;             // where it came from, or why there is no value

  bool has_value() const { return value.has_value(); }
};

struct LoopFigures {
  Figure saturation_moment;    // Ms, uAm2: mean |M| of the hysteresis points at +-Hmax
  Figure remanence;            // Mr, uAm2: the descending branch at H = 0
  Figure coercive_field;       // Hc, mT (a magnitude): where the descending branch crosses M = 0
  Figure squareness;           // Mr / Ms
  Figure remanent_coercivity;  // Hcr, mT (a magnitude): where remanence Segment 3 crosses M = 0
  // Per mass, uAm2/g (1 uAm2/g = 0.001 Am2/kg; see per_kilogram).
  Figure saturation_per_mass;
  Figure remanence_per_mass;
};

// Am2/kg from uAm2/g, value and error alike.
Figure per_kilogram(const Figure& per_gram);

// The figures of a split record; a record that is not split has none, each with the reason.
LoopFigures loop_figures(const SampleReport& sample);
