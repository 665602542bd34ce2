#pragma once
// A classical Preisach model of a hysteretic magnet: rectangular hysterons, each switching
// up when the field reaches interaction + coercive and down when it falls to interaction -
// coercive, with a continuous distribution of the two: interaction fields normal about 0,
// coercive fields normal about a centre, both cut at 4 standard deviations (the coercive
// fields at 0 too) and renormalised. Both axes are the normals themselves: the interaction
// one integrated in closed form, the coercive one by Gauss-Legendre quadrature between the
// integrand's kinks, so the branches are smooth curves, good to about 1e-11 of saturation.
// Rate-independent, with the Preisach model's wiping-out and return-point memory. Left
// out: thermal relaxation (viscosity) and the mean-field ("moving") term.
#include <cstddef>
#include <memory_resource>
#include <vector>

class PreisachModel {
 public:
  struct Distribution {
    double coercive_field_mt = 0;
    double coercive_spread_mt = 0;     // standard deviation; 0 for a single coercive field
    double interaction_spread_mt = 0;  // standard deviation; 0 for no interaction
  };

  // Starts AC-demagnetised. The history's turning fields are kept in memory (memory shared
  // with another process, for the magnet's poles), room for a few dozen taken at once.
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
  // A field the history turned at (the last one is the field applied last), with the
  // magnetisation there.
  struct Turn {
    double field_mt;
    double magnetisation;
  };

  // The weight of the hysterons that switch up at or below up_mt and down at or above
  // down_mt (down_mt <= up_mt): what a branch from down_mt up to up_mt turns up, or one
  // from up_mt down to down_mt turns down.
  double switched_between(double up_mt, double down_mt) const;
  // The magnetisation on the curve from the demagnetised state to field_mt.
  double virgin(double field_mt) const;
  // The integral over coercive fields c up to to_mt of their density times
  // F(up_mt - c) - F(down_mt + c), F the interaction fields' distribution function; with
  // from_demagnetised, F(0) = 1/2 in place of F(down_mt + c).
  double over_coercive(double to_mt, double up_mt, double down_mt, bool from_demagnetised) const;
  double interaction_fraction_below(double t_mt) const;
  double coercive_fraction_below(double c_mt) const;
  double coercive_density(double c_mt) const;

  // The coercive fields' range; a single coercive field has a range of no width.
  double coercive_low_mt_ = 0;
  double coercive_high_mt_ = 0;
  double coercive_centre_mt_ = 0;
  double coercive_spread_mt_ = 0;
  double coercive_below_low_ = 0;   // the normal's weight below the range
  double coercive_normaliser_ = 1;  // the normal's weight within the range
  double interaction_spread_mt_ = 0;
  double interaction_cut_mt_ = 0;
  double below_cut_ = 0;       // the normal's tail beyond the cut
  double cut_normaliser_ = 1;  // the normal's weight within the cut
  // How many spreads (of both distributions together) a quadrature piece spans per mT: how
  // many nodes it needs.
  double curvature_per_mt_ = 0;
  std::pmr::vector<Turn> turns_;  // empty while demagnetised
  double magnetisation_ = 0;
  double saturating_field_mt_ = 0;
};
