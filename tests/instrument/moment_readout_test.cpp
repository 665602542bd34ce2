#include "instrument/moment_readout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "instrument/drive_tables.h"
#include "port_script.h"
#include "support/test_context.h"

namespace {
using Steps = std::vector<std::string>;

struct MomentFixture : ::testing::Test {
  MomentFixture() { fill_drive_tables(t.state); }
  TestContext t;
};

// Raw bytes for the whole acquisition: every sample the given pair, except those set.
std::vector<std::uint8_t> raw_bytes(std::uint8_t high, std::uint8_t low) {
  std::vector<std::uint8_t> bytes;
  for (int k = 0; k < 273 * 16; ++k) bytes.insert(bytes.end(), {high, low});
  return bytes;
}
std::size_t at(int cycle, int point) {
  return static_cast<std::size_t>(((cycle + 8) * 16 + point - 1) * 2);
}

using MomentReadout = MomentFixture;

constexpr const char* kClippedKept =
    "Sinal saturado com 'ATTENUATOR' em 1000: medida mantida, M incerto.";

std::string padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

TEST_F(MomentReadout, AcquisitionDrivesSamplesAndPacesEveryPhasePoint) {
  queue_pickup(t.ports, [](int, int) { return 0; });
  measure_moment(t.ctx);
  const Steps steps = protocol_steps(t.ports.accesses);

  // The first phase point: drive code, ADC start, one pacer period, then the two bytes.
  ASSERT_GT(steps.size(), 14u);
  EXPECT_EQ(
      Steps(steps.begin(), steps.begin() + 14),
      (Steps{"cli", "out 43 b6", "out 42 d4", "out 42 5", "in 61", "out 61 21", "out 302 9",
             "out 305 2", "out 305 0", "wait", "out 305 2", "in 301 80", "out 305 3", "in 301 9"}));
  EXPECT_EQ(Steps(steps.end() - 3, steps.end()), (Steps{"in 61", "out 61 20", "sti"}));
  EXPECT_EQ(wait_count(steps), 4368);
  EXPECT_EQ(t.ports.count(PortAccess::in, 0x301), 8736);
  // 273 cycles of the drive waveform; it ends at rest, the ADC control idle.
  std::vector<std::uint8_t> drive;
  for (int cycle = 0; cycle < 273; ++cycle)
    drive.insert(drive.end(),
                 {9, 35, 74, 120, 166, 205, 231, 240, 231, 205, 166, 120, 74, 35, 9, 0});
  EXPECT_EQ(t.ports.writes_to(0x302), drive);
  EXPECT_EQ(t.ports.writes_to(0x305).back(), 3);
  EXPECT_EQ(converter_sequences(t.ports.accesses), Steps{"moment"});
}

// Offset code in two bytes: the high 8 bits, then the low 4 bits in the upper half of the
// second byte. Only cycles 1 to 256 are evaluated.
TEST_F(MomentReadout, DecodesSamplesAndEvaluatesCycles1To256Only) {
  std::vector<std::uint8_t> bytes = raw_bytes(0xFF, 0xF0);  // 2047 outside the evaluated
  for (int cycle = 1; cycle <= 256; ++cycle)
    for (int point = 1; point <= 16; ++point) {
      bytes[at(cycle, point)] = 0x80;
      bytes[at(cycle, point) + 1] = 0x00;
    }
  bytes[at(1, 2)] = 0xFF;  // 2047
  bytes[at(1, 2) + 1] = 0xF0;
  bytes[at(1, 3)] = 0x00;  // -2048: the low 4 bits of the second byte are ignored
  bytes[at(1, 3) + 1] = 0x0F;
  bytes[at(256, 16)] = 0x81;  // 16
  bytes[at(256, 16) + 1] = 0x07;
  t.ports.queue_reads(0x301, bytes);
  t.state.attenuation = 1000;  // the samples at the limits are taken as they are

  measure_moment(t.ctx);

  const auto& x = t.state.signal_samples;
  EXPECT_EQ(x[1][1], 0);
  EXPECT_EQ(x[1][2], 2047);
  EXPECT_EQ(x[1][3], -2048);
  EXPECT_EQ(x[2][2], 0);
  EXPECT_EQ(x[256][16], 16);
  EXPECT_EQ(x[0][1], 0);  // row 0 and column 0 are never written
  EXPECT_EQ(x[1][0], 0);
  EXPECT_EQ(t.state.signal_mean, (2047.0f - 2048.0f + 16.0f) / 4096.0f);
}

TEST_F(MomentReadout, ConstantSignalHasNoAmplitude) {
  queue_pickup(t.ports, [](int cycle, int) { return cycle >= 1 && cycle <= 256 ? 300 : -1500; });
  measure_moment(t.ctx);
  EXPECT_EQ(t.state.signal_mean, 300);
  EXPECT_NEAR(t.state.moment_magnitude, 0, 1e-3);
  EXPECT_NEAR(t.state.moment_raw, 0, 1e-3);
  EXPECT_NEAR(t.state.moment_raw_error, 0, 1e-3);
}

// a cos(phase point angle - theta) gives A = a and moment_phase = 90 - theta; the moment
// is A cos(moment_phase - reference_phase).
TEST_F(MomentReadout, AmplitudePhaseAndProjectionOntoTheReferencePhase) {
  const struct {
    float reference_phase, moment_raw;
  } cases[] = {{60, 1000}, {240, -1000}, {150, 0}, {330, 0}};
  for (const auto& c : cases) {
    TestContext u;
    fill_drive_tables(u.state);
    u.state.reference_phase = c.reference_phase;
    queue_pickup(u.ports, sinusoid(1000, 30, -37));
    measure_moment(u.ctx);
    EXPECT_NEAR(u.state.moment_magnitude, 1000, 0.25) << c.reference_phase;
    EXPECT_NEAR(u.state.moment_phase, 60, 0.01) << c.reference_phase;
    EXPECT_NEAR(u.state.moment_raw, c.moment_raw, 0.25) << c.reference_phase;
    EXPECT_NEAR(u.state.signal_mean, -37, 0.01);
    EXPECT_NEAR(u.state.moment_raw_error, 0, 1e-3);
    EXPECT_EQ(u.state.attenuation, 1);
  }
}

TEST_F(MomentReadout, PhaseIsZeroWhenTheQuadratureMeanIsExactlyZero) {
  // Only point 1 carries signal: sine_table(1) is 0, so Vmean is 0 and the phase 0, even
  // though Umean is negative.
  queue_pickup(t.ports, [](int, int point) { return point == 1 ? -1000 : 0; });
  measure_moment(t.ctx);
  EXPECT_EQ(t.state.moment_phase, 0);
  EXPECT_FLOAT_EQ(t.state.moment_magnitude, 125);
}

// Every other cycle 1 % stronger: the per-cycle amplitudes are 5 counts off their mean, so
// the standard error is 5 / 16.
TEST_F(MomentReadout, StandardErrorComesFromTheSpreadOfThePerCycleAmplitudes) {
  queue_pickup(t.ports, [](int cycle, int point) {
    return sinusoid(cycle % 2 == 0 ? 1010 : 1000, 30)(cycle, point);
  });
  measure_moment(t.ctx);
  EXPECT_NEAR(t.state.moment_magnitude, 1005, 0.25);
  EXPECT_NEAR(t.state.moment_raw_error, 5.0 / 16, 0.02);
}

// A keyboard that notes the state of the acquisition whenever the program waits on it.
class ProbeKeyboard : public Keyboard {
 public:
  explicit ProbeKeyboard(RecordingPorts& ports) : ports_(ports) {}
  std::string wait_key(KeyWait why) override {
    waits.push_back(why);
    masked_at_wait.push_back(ports_.interrupts_masked);
    drive_writes_at_wait.push_back(ports_.count(PortAccess::out, 0x302));
    return std::string("\0H", 2);  // an arrow key
  }
  std::string look_key() override { return {}; }
  std::vector<KeyWait> waits;
  std::vector<bool> masked_at_wait;
  std::vector<int> drive_writes_at_wait;

 private:
  RecordingPorts& ports_;
};

TEST_F(MomentReadout, SignalNearTheConverterLimitRangesTheAttenuatorAndMeasuresAgain) {
  ProbeKeyboard keys(t.ports);
  Context ctx{t.state, t.ports, t.test_screen.screen, keys, t.clock};
  queue_pickup(t.ports, sinusoid(2000.5, 0));  // A = 2000.76
  queue_pickup(t.ports, sinusoid(200, 0));

  measure_moment(ctx);

  EXPECT_EQ(t.state.attenuation, 10);
  const std::string prompt = "Colocar 'ATTENUATOR' em  10 e <CR>.";
  EXPECT_EQ(t.test_screen.screen.row_text(30), prompt + std::string(80 - prompt.size(), ' '));
  EXPECT_EQ(t.clock.bells, 1);
  EXPECT_EQ(keys.waits, std::vector<KeyWait>{KeyWait::question});
  // Asked between the two acquisitions, with interrupts enabled.
  EXPECT_EQ(keys.masked_at_wait, std::vector<bool>{false});
  EXPECT_EQ(keys.drive_writes_at_wait, std::vector<int>{4368});
  EXPECT_EQ(t.test_screen.screen.row_text(9).substr(0, 27), "Atenuacao:   10            ");
  EXPECT_EQ(converter_sequences(t.ports.accesses), (Steps{"moment", "moment"}));
  EXPECT_EQ(t.ports.count(PortAccess::out, 0x302), 2 * 4368);
  // The results are those of the second acquisition.
  EXPECT_NEAR(t.state.moment_magnitude, 200, 0.25);
}

// The operator who answers late: no key waits for the first looks, then one does.
class LateKeyboard : public Keyboard {
 public:
  explicit LateKeyboard(int looks_without_key) : looks_without_key_(looks_without_key) {}
  std::string wait_key(KeyWait why) override {
    waits.push_back(why);
    return "x";
  }
  std::string look_key() override { return {}; }
  bool key_waiting() override { return ++looks > looks_without_key_; }
  std::vector<KeyWait> waits;
  int looks = 0;

 private:
  int looks_without_key_;
};

// The bell rings, and rings again every half second of time of day, until a key waits;
// that key is then taken as the answer.
TEST_F(MomentReadout, TheRangingBellRingsTwiceASecondUntilAKeyWaits) {
  const struct {
    int looks_without_key;
    int bells;
    double waited_s;
  } cases[] = {{0, 1, 0}, {10, 1, 0.5}, {11, 2, 0.5}, {110, 11, 5}};
  for (const auto& c : cases) {
    TestContext u;
    fill_drive_tables(u.state);
    LateKeyboard keys(c.looks_without_key);
    Context ctx{u.state, u.ports, u.test_screen.screen, keys, u.clock};
    queue_pickup(u.ports, sinusoid(2500, 0));
    queue_pickup(u.ports, sinusoid(200, 0));
    const double start_s = u.clock.now_s;

    measure_moment(ctx);

    EXPECT_EQ(u.clock.bells, c.bells) << c.looks_without_key;
    EXPECT_NEAR(u.clock.now_s - start_s, c.waited_s, 1e-9) << c.looks_without_key;
    EXPECT_EQ(keys.waits, std::vector<KeyWait>{KeyWait::question}) << c.looks_without_key;
    EXPECT_EQ(u.state.attenuation, 10);
  }
}

TEST_F(MomentReadout, RangesStepByStepUpTo1000AndThenEvaluatesUnchanged) {
  ProbeKeyboard keys(t.ports);
  Context ctx{t.state, t.ports, t.test_screen.screen, keys, t.clock};
  for (int i = 0; i < 4; ++i) queue_pickup(t.ports, sinusoid(2500, 0));
  t.state.attenuation = 1;

  measure_moment(ctx);

  EXPECT_EQ(t.state.attenuation, 1000);
  EXPECT_EQ(t.clock.bells, 3);
  EXPECT_EQ(keys.drive_writes_at_wait, (std::vector<int>{4368, 2 * 4368, 3 * 4368}));
  // The signal still clips at 1000: it is kept, and the operator told.
  EXPECT_EQ(t.test_screen.screen.row_text(30), padded(kClippedKept));
  EXPECT_EQ(t.test_screen.screen.row_text(9).substr(0, 27), "Atenuacao: 1000            ");
  EXPECT_EQ(converter_sequences(t.ports.accesses), Steps(4, "moment"));
  EXPECT_GT(t.state.moment_magnitude, 2000);
  EXPECT_EQ(t.state.moment_clipped, 1);
}

TEST_F(MomentReadout, AttenuationAt1000NeverPrompts) {
  t.state.attenuation = 1000;
  queue_pickup(t.ports, sinusoid(2046, 0));
  measure_moment(t.ctx);
  EXPECT_EQ(t.state.attenuation, 1000);
  EXPECT_EQ(t.clock.bells, 0);
  EXPECT_TRUE(t.keyboard.waits.empty());
  EXPECT_EQ(t.test_screen.screen.row_text(30), std::string(80, ' '));
  EXPECT_EQ(converter_sequences(t.ports.accesses), Steps{"moment"});
  EXPECT_NEAR(t.state.moment_magnitude, 2046, 0.5);
  EXPECT_EQ(t.state.moment_clipped, 0);
}

// A sample of an evaluated cycle at code 0 or 4095 is over range whatever the amplitude:
// the ATTENUATOR is raised and the acquisition repeated, as above 2000. At 1000 the
// acquisition is kept, flagged, and the operator told; no bell, no key.
TEST_F(MomentReadout, AClippedSignalIsOverRangeWhateverItsAmplitude) {
  const struct {
    const char* name;
    std::function<double(int, int)> signal;
    float attenuation;
    bool ranges;
    float clipped;
  } cases[] = {
      // An offset of -300 and an amplitude of 1936: clipped below -2048, A under 2000.
      {"OffsetClipsBelow2000", sinusoid(1936, 0, -300), 1, true, 0},
      {"UpperLimitOnce",
       [](int cycle, int point) { return cycle == 200 && point == 5 ? 2047 : 100.0; }, 1, true, 0},
      {"LowerLimitOnce",
       [](int cycle, int point) { return cycle == 1 && point == 1 ? -2048 : 100.0; }, 10, true, 0},
      {"OneCountShortOfTheLimit", sinusoid(1900, 0, 146), 1, false, 0},
      {"LimitsOutsideTheEvaluatedCycles",
       [](int cycle, int) { return cycle < 1 || cycle > 256 ? 2047 : 0.0; }, 1, false, 0},
      {"KeptAt1000", sinusoid(1936, 0, -300), 1000, false, 1},
  };
  for (const auto& c : cases) {
    TestContext u;
    fill_drive_tables(u.state);
    u.keyboard.type("x");
    u.state.attenuation = c.attenuation;
    queue_pickup(u.ports, c.signal);
    queue_pickup(u.ports, sinusoid(100, 0));

    measure_moment(u.ctx);

    EXPECT_EQ(converter_sequences(u.ports.accesses).size(), c.ranges ? 2u : 1u) << c.name;
    EXPECT_EQ(u.state.attenuation, c.ranges ? c.attenuation * 10 : c.attenuation) << c.name;
    EXPECT_EQ(u.clock.bells, c.ranges ? 1 : 0) << c.name;
    EXPECT_EQ(u.state.moment_clipped, c.clipped) << c.name;
    EXPECT_EQ(u.test_screen.screen.row_text(30) == padded(kClippedKept), c.clipped == 1) << c.name;
  }
}

// The limit itself does not range. The signal: a cosine of amplitude 2000 at phase 0, with
// one count more at point 4 in the first k evaluated cycles; k = 193 gives an amplitude of
// exactly 2000 in single precision, k = 194 the next step above it.
TEST_F(MomentReadout, AmplitudeOfExactly2000DoesNotRangeAndAnyMoreDoes) {
  for (const int k : {193, 194}) {
    TestContext u;
    fill_drive_tables(u.state);
    u.keyboard.type("x");
    const auto cosine = sinusoid(2000, 0);
    queue_pickup(u.ports, [&](int cycle, int point) {
      return std::round(cosine(cycle, point)) + (point == 4 && cycle >= 1 && cycle <= k ? 1 : 0);
    });
    queue_pickup(u.ports, sinusoid(100, 0));

    measure_moment(u.ctx);

    if (k == 193) {
      ASSERT_EQ(u.state.moment_magnitude, 2000.0f) << "the signal no longer gives exactly 2000";
      EXPECT_EQ(u.state.attenuation, 1);
      EXPECT_EQ(u.clock.bells, 0);
      EXPECT_EQ(converter_sequences(u.ports.accesses), Steps{"moment"});
    } else {
      EXPECT_EQ(u.state.attenuation, 10);
      EXPECT_EQ(u.clock.bells, 1);
      EXPECT_EQ(converter_sequences(u.ports.accesses), (Steps{"moment", "moment"}));
    }
  }
}

}  // namespace
