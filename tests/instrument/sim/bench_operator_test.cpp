// The simulated operator's reactions to the program's prompts, and what the bench then
// puts on the arm.
#include "instrument/sim/bench_operator.h"

#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace {

// Row 30 as the screen holds it: the text, padded with blanks to 80 columns.
std::string row(const std::string& text) {
  // The text must not exceed 80 characters: 80 - text.size() is unsigned and would wrap to a huge
  // count, making the string constructor throw.
  return text + std::string(80 - text.size(), ' ');
}

const std::string inic_3 =
    row("[Inic. 3/4] Colocar 'ATTENUATOR' em 1 (=maxima sensibilidade) e <CR>.");
const std::string inic_4 =
    row("[Inic. 4/4] Inserir o calibrador (FeSO4, sal verde) no braco vibrante e <CR>.");
// This prompt fills all 80 columns, so it gets no padding.
const std::string retirar =
    row("Calibrando H aplicado [OK]. Calibrando M medido [OK]. Retirar calibrador e <CR>.");
const std::string medid_1 = row("[Medid. 1/4] Nome da amostra? ");
const std::string medid_2 =
    row("[Medid. 2/4] Numero (1-9) do porta-amostra (0 p/ nao descontar)? [0]");
const std::string medid_4 =
    row("[Medid. 4/4] Inserir amostra e <CR>. Opcao: A)bortar (agora ou durante o ciclo).");

// Plays one sample entry through the operator. The sim belongs to the base class and is therefore
// constructed before person takes it.
struct OperatorFixture : SimFixture {
  BenchOperator person{sim};
  void enter_sample(const std::string& name, const std::string& holder_key,
                    const std::string& insert_key) {
    // The name is a typed line and the other two answers are single keys. The mass question
    // between them is skipped because the operator does not react to it.
    person.line_entered(medid_1, name);
    person.key_taken(medid_2, holder_key);
    person.key_taken(medid_4, insert_key);
  }
};

TEST(BenchOperator, CalibratorGoesOnAtInic4AndOffAtRetirar) {
  OperatorFixture f;
  f.person.key_taken(inic_4, "\r");
  EXPECT_EQ(f.sim.arm_contents(), "calibrator");
  // Any key will do at this prompt, not just Enter.
  f.person.key_taken(retirar, "x");
  EXPECT_EQ(f.sim.arm_contents(), "empty");
}

TEST(BenchOperator, NoCalibratorOnTheBenchLeavesTheArmEmpty) {
  BenchConfig bench = quiet_bench();
  bench.calibrator.present = false;
  SimFixture f(bench);
  BenchOperator person(f.sim);
  person.key_taken(inic_4, "\r");
  EXPECT_EQ(f.sim.arm_contents(), "empty");
  EXPECT_EQ(f.sim.true_moment_uam2(), 0);
}

// Names are trimmed and put in upper case before they are looked up. A name without a section of
// its own still appears on the arm as typed, apart from case.
TEST(BenchOperator, SampleGoesOnAtMedid4WithTheTypedNameAndHolder) {
  struct Case {
    std::string name, holder_key, insert_key, contents;
  };
  // The arrow key is two characters beginning with NUL, so its length is given explicitly; a plain
  // literal would end at the NUL.
  const Case cases[] = {
      {"ferrita", "3", "\r", "FERRITA in holder 3"},
      {"Ima", "\r", "x", "IMA"},                        // Enter at the holder question: holder 0
      {"para", std::string("\0H", 2), "\r", "PARA"},    // an arrow key: holder 0
      {"qualquer", "9", "\r", "QUALQUER in holder 9"},  // the default section
      {"porta5", "0", "\r", "empty holder 5"},
      {"  ferrita  ", "1", "\r", "FERRITA in holder 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OperatorFixture f;
    f.enter_sample(c.name, c.holder_key, c.insert_key);
    EXPECT_EQ(f.sim.arm_contents(), c.contents);
  }
}

TEST(BenchOperator, AbortAtMedid4MountsNothing) {
  for (const std::string key : {"A", "a"}) {
    OperatorFixture f;
    // With the calibrator already on, an abort that cleared the arm would be told apart from one
    // that leaves it alone.
    f.person.key_taken(inic_4, "\r");
    f.enter_sample("FERRITA", "2", key);
    EXPECT_EQ(f.sim.arm_contents(), "calibrator");
  }
}

TEST(BenchOperator, HolderAloneAddsItsOwnMoment) {
  OperatorFixture f;
  // The moments compared below depend on the applied field, so it is switched on and given 2 s to
  // settle first.
  hand::load_main_dac(f.sim, 5000);
  f.wait_s(2);
  f.enter_sample("PARA", "0", "\r");
  const double alone = f.sim.true_moment_uam2();
  f.enter_sample("PARA", "4", "\r");
  const double with_holder = f.sim.true_moment_uam2();
  f.enter_sample("PORTA4", "0", "\r");
  // Moments add: sample with holder, less the sample alone, must equal the empty holder. The check
  // below that this is negative also keeps 0 = 0 from passing.
  EXPECT_NEAR(with_holder - alone, f.sim.true_moment_uam2(), 1e-12);
  EXPECT_LT(f.sim.true_moment_uam2(), 0);
}

TEST(BenchOperator, AttenuatorFollowsThePrompts) {
  OperatorFixture f;
  // The two blanks before the number are part of the prompt, so the reader has to skip them.
  f.person.key_taken(row("Colocar 'ATTENUATOR' em  10 e <CR>."), "\r");
  EXPECT_EQ(f.sim.attenuator(), 10);
  f.person.key_taken(row("Colocar 'ATTENUATOR' em  100 e <CR>."), "q");
  EXPECT_EQ(f.sim.attenuator(), 100);
  f.person.key_taken(row("Colocar 'ATTENUATOR' em 1 e <CR>."), "\r");
  EXPECT_EQ(f.sim.attenuator(), 1);
  // Moved away from 1 first, since the prompt before left it there and the next check would
  // otherwise prove nothing.
  f.sim.set_attenuator(1000);
  f.person.key_taken(inic_3, "\r");
  EXPECT_EQ(f.sim.attenuator(), 1);
}

TEST(BenchOperator, OtherTextLeavesTheBenchAlone) {
  OperatorFixture f;
  // Both settings start away from their idle state, so any reaction to the prompts below would
  // show.
  f.person.key_taken(inic_4, "\r");
  f.sim.set_attenuator(10);
  // Among these are an ATTENUATOR prompt with no number, one with a position that does not exist,
  // one too large for an integer, an empty row and bytes that are not text.
  for (const std::string& prompt :
       {row("P)rox. amostra, mudar C)onfiguracao (arq./estrategia), R)einicializar ou F)im?"),
        row("Colocar 'ATTENUATOR' em  e <CR>."), row("Colocar 'ATTENUATOR' em  7 e <CR>."),
        row("Colocar 'ATTENUATOR' em 99999999999999999999 e <CR>."), std::string(),
        std::string("\xF1\xFF\0", 3), row("[Medid. 3/4] Massa da amostra [g]? ")}) {
    // Each prompt is answered both ways, by key and by line, as either could trigger a reaction.
    f.person.key_taken(prompt, "A");
    f.person.line_entered(prompt, "FERRITA");
  }
  EXPECT_EQ(f.sim.arm_contents(), "calibrator");
  EXPECT_EQ(f.sim.attenuator(), 10);
  EXPECT_EQ(f.person.sample_name(), "");
}

}  // namespace
