#pragma once
// The bench: what sits on the vibrating arm (the calibrator, a sample of the bench file in
// one of the bench's holders, an empty holder, or nothing) and where the operator has set
// the ATTENUATOR. Each mounting puts a fresh, AC-demagnetised sample on the arm.
#include <cstdint>
#include <optional>
#include <string>

#include "instrument/sim/bench_config.h"
#include "instrument/sim/sample_model.h"

class Bench {
 public:
  explicit Bench(const BenchConfig& config);

  // The bench's calibrator; with "calibrator = none" the arm is left empty.
  void mount_calibrator();
  void remove_sample();
  // The sample section of the name (upper-cased, a to z; trailing blanks dropped), or the
  // default section for any other name, sitting in holder 1 to 9 (that holder's own
  // moment adds to it) or, for holder 0, in the bench's default holder (none unless the
  // bench file names one). A section of kind empty_holder puts that holder, empty, on the
  // arm and no other holder. A name without a section and without a default section
  // leaves only the holder on the arm.
  void mount_sample(const std::string& name, int holder_number);

  // The ATTENUATOR control's positions are 1, 10, 100 and 1000; false for any other
  // factor, which leaves the control where it is.
  bool set_attenuator(double factor);
  double attenuator() const { return attenuator_; }
  // The fraction of the pick-up signal the ATTENUATOR passes.
  double attenuator_fraction() const { return attenuator_fraction_; }

  // Applies the field to what is on the arm and returns its total moment.
  double moment_uam2(double field_mt);
  // What is on the arm, for messages: "empty", "calibrator", "FERRITA in holder 3", ...
  const std::string& arm_contents() const { return arm_contents_; }

 private:
  std::optional<SampleModel> holder_model(int holder_number) const;
  // What is on the arm has changed: no moment is known for any field.
  void forget_moment() { last_moment_.reset(); }

  BenchConfig config_;
  std::optional<SampleModel> sample_;
  std::optional<SampleModel> holder_;
  // The field holds still through much of a measurement, and a model given the very field
  // it was given last returns the very same moment: the last one is kept, with its field's
  // bits.
  struct KnownMoment {
    std::uint64_t field_bits = 0;
    double moment_uam2 = 0;
  };
  std::optional<KnownMoment> last_moment_;
  double attenuator_ = 1;
  double attenuator_fraction_ = 1;
  std::string arm_contents_ = "empty";
};
