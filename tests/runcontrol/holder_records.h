#pragma once
// Holder files as the program itself writes them: a complete cycle of both curve kinds,
// started at zero and turned at the field extremes, for a StepSequence of n values.
#include <string>

#include "core/run_state.h"
#include "cycle/collection_file.h"

// Point values encode where they sit: M = 100 x segment + point (+ offset).
inline void fill_full_cycle(PointTable& table, int n, bool hysteresis, float offset) {
  const int counts[6] = {0, n - 1, hysteresis ? n - 1 : 1, n - 1, 0, 0};
  for (int s = 1; s <= 3; ++s) {
    table.moment[s][0] = static_cast<float>(counts[s]);
    for (int p = 1; p <= counts[s]; ++p) {
      table.field[s][p] = static_cast<float>(10 * p);
      table.field_spread[s][p] = 0.01f;
      table.moment[s][p] = static_cast<float>(100 * s + p) + offset;
      table.moment_error[s][p] = 0.02f;
    }
  }
}

inline void append_holder(const std::string& file, const std::string& name, float mass, int n,
                          float offset = 0) {
  RunState record;
  record.sample_name = name;
  record.sample_mass = mass;
  fill_full_cycle(record.hysteresis_table, n, true, offset);
  fill_full_cycle(record.remanence_table, n, false, offset);
  append_record(file, sample_record(record, "05/03/1996"));
}
