/*
 * Gives the text forms of sample kinds and sample names.
 */
#include "instrument/sim/sample_parameters.h"

std::string kind_name(SampleParameters::Kind kind) {
  switch (kind) {
    case SampleParameters::Kind::paramagnet:
      return "paramagnet";
    case SampleParameters::Kind::diamagnet:
      return "diamagnet";
    case SampleParameters::Kind::ferromagnet:
      return "ferromagnet";
    case SampleParameters::Kind::empty_holder:
      return "empty_holder";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

std::string bench_sample_name(std::string_view typed) {
  std::string name(typed);
  for (char& c : name) {
    // Other characters, accented letters included, pass unchanged.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // Leading blanks stay: " ab " becomes " AB".
  return name;
}
