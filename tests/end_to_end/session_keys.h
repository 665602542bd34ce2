#pragma once
// What the operator brings to a whole session: VSM.INI, and the key file built question by
// question in the order the program asks them. Every key is taken at a wait, so a missing
// or extra key shows up as a run that stops at the wrong question.
#include <string>

// A StepSequence of the full 20 values, close together around the soft ferrite's coercive
// field. Every step but H0 lies beyond the poles' remanent field (3 mT on the demo bench),
// so the field falls monotonically along each Segment.
inline constexpr const char* kTwentySteps =
    "0,4,5,6,7,8,10,15,20,30,50,75,100,150,200,300,500,700,850,1000";
inline constexpr int kTwentyStepCount = 20;

// VSM.INI with this StepSequence, the demo calibrator's 0.1 g and the holder file PORTAS.VSM.
inline std::string settings_text(const std::string& steps) {
  return "SEQ.ETAPAS," + steps + "\r\nMASS.CALIBRADOR,.1\r\nARQ.PORTA-AMOSTRAS,PORTAS.VSM\r\n";
}

class SessionKeys {
 public:
  // The first question, [Inic. 1/4] to [Inic. 4/4], and "Retirar calibrador" after the
  // calibration.
  SessionKeys& start_and_calibrate() { return add("\n\n\n\n\n\n"); }
  // [Config. 1/5] to [Config. 5/5]; order is asked for kind "A" only.
  SessionKeys& configure(const std::string& collection, char kind, char order, char start = 'Z',
                         char turn = 'M') {
    add(collection + "\n").add(kind);
    if (kind == 'A') add(order);
    return add(start).add(turn);
  }
  // [Medid. 1/4] to [Medid. 4/4]: the name, the holder's digit, the mass (with a holder:
  // sample + holder) and Enter to start the cycle.
  SessionKeys& sample(const std::string& name, int holder, const std::string& mass_g) {
    return add(name + "\n").add(static_cast<char>('0' + holder)).add(mass_g + "\n").add('\n');
  }
  // The same questions, aborted with "A" at [Medid. 4/4]: nothing is measured.
  SessionKeys& aborted_sample(const std::string& name, int holder, const std::string& mass_g) {
    return add(name + "\n").add(static_cast<char>('0' + holder)).add(mass_g + "\n").add('A');
  }
  // "Colocar 'ATTENUATOR' em ..." (during a cycle, or at the end menu), or any other
  // question a key confirms.
  SessionKeys& confirm() { return add('\n'); }
  // The end menu's P, C, R or F.
  SessionKeys& menu(char choice) { return add(choice); }

  const std::string& text() const { return text_; }

 private:
  SessionKeys& add(const std::string& keys) {
    text_ += keys;
    return *this;
  }
  SessionKeys& add(char key) { return add(std::string(1, key)); }

  std::string text_;
};
