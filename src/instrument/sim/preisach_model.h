#pragma once
// A classical Preisach model of a hysteretic magnet: a grid of rectangular hysterons, each
// switching up when the field reaches interaction + coercive and down when it falls to
// interaction - coercive, weighted by normal distributions of coercive fields (about a
// centre) and interaction fields (about 0). Rate-independent. Left out: thermal
// relaxation (viscosity) and the mean-field ("moving") term.
#include <cstdint>
#include <memory_resource>
#include <vector>

class PreisachModel {
 public:
  struct Distribution {
    double coercive_field_mt = 0;
    double coercive_spread_mt = 0;     // standard deviation; 0 for a single coercive field
    double interaction_spread_mt = 0;  // standard deviation; 0 for no interaction
  };

  // Starts AC-demagnetised. The hysterons' tables come from memory (memory shared with
  // another process, for the magnet's poles).
  explicit PreisachModel(const Distribution& distribution,
                         std::pmr::memory_resource* memory = std::pmr::get_default_resource());

  // Applies a field: every hysteron whose switching field it reaches switches. Returns the
  // magnetisation as a fraction of saturation, -1 to 1.
  double apply(double field_mt);
  double magnetisation() const { return magnetisation_; }
  // The AC-demagnetised state: hysterons whose switching fields sum below 0 up, above 0
  // down, so the magnetisation is 0.
  void demagnetise();
  // A field beyond every switching field: applying it saturates the model.
  double saturating_field_mt() const { return saturating_field_mt_; }

 private:
  std::pmr::vector<double> up_mt_;
  std::pmr::vector<double> down_mt_;
  std::pmr::vector<double> weight_;  // sums to 1
  std::pmr::vector<double> state_;   // +1 up, -1 down; 0 for a cell left half and half
  double magnetisation_ = 0;
  double saturating_field_mt_ = 0;
};
