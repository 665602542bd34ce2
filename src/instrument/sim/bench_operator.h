#pragma once
// The simulated operator at the bench: reads the question on the PromptLine when the
// program takes a key or a line, and does at the instrument what a person would. The
// prompt row is the text of screen row 30 (code page 437) as it stood when the wait began.
//   key at "[Inic. 3/4]"                    ATTENUATOR to 1
//   key at "[Inic. 4/4]"                    mounts the calibrator
//   key at "... Retirar calibrador ..."     takes it off
//   line at "[Medid. 1/4]"                  remembers the sample's name
//   key at "[Medid. 2/4]"                   remembers the holder (a digit; anything else 0)
//   key at "[Medid. 4/4]"                   mounts that sample in that holder; "A" mounts none
//   key at "Colocar 'ATTENUATOR' em <n> ..." ATTENUATOR to n
// Any other prompt, and any text it cannot make sense of, leaves the bench as it is.
#include <string>
#include <string_view>

#include "instrument/sim/simulated_instrument.h"

class BenchOperator {
 public:
  explicit BenchOperator(SimulatedInstrument& instrument) : instrument_(instrument) {}

  void key_taken(std::string_view prompt_row, const std::string& key);
  void line_entered(std::string_view prompt_row, const std::string& line);

  const std::string& sample_name() const { return sample_name_; }
  int holder_number() const { return holder_number_; }

 private:
  SimulatedInstrument& instrument_;
  std::string sample_name_;
  int holder_number_ = 0;
};
