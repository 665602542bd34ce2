#pragma once
// The operator at the trapped card's bench. With real ports the program tells no bench what
// was asked, so the operator reads the screen log (--screen-log) as a person reads the
// screen: each entry is written when the program starts waiting for an answer, and the
// operator does what the question asks before pressing the key (the ATTENUATOR set, the
// calibrator mounted at "[Inic. 4/4]" and taken off at "Retirar calibrador", at
// "[Medid. 4/4]" the sample named on the StatusPanel mounted in the holder shown there).
// The answer itself is not seen: a Sample aborted with "A" at "[Medid. 4/4]" has been
// mounted all the same, which changes nothing measured.
#include <string>
#include <string_view>
#include <vector>

#include "instrument/sim/bench_operator.h"
#include "instrument/sim/simulated_instrument.h"

namespace trapped_card {

class ScreenOperator {
 public:
  explicit ScreenOperator(SimulatedInstrument& instrument) : bench_(instrument) {}

  // More of the screen log; every entry completed by it is acted on, in order.
  void take(std::string_view log_bytes);
  int screens_read() const { return screens_read_; }
  // The questions after a sequence kept losing pacer periods: the program judged the
  // sequence before broken.
  int lost_periods_questions() const { return lost_periods_questions_; }

 private:
  void act(const std::vector<std::string_view>& rows);

  BenchOperator bench_;
  std::string pending_;
  int screens_read_ = 0;
  int lost_periods_questions_ = 0;
};

// The sample's name and holder digit on the StatusPanel rows ("Amostra: NAME",
// "Porta-amostra: N"); an empty name or '0' when the row says none.
std::string panel_sample_name(std::string_view sample_row);
char panel_holder_digit(std::string_view holder_row);

}  // namespace trapped_card
