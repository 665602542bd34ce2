#include "trapped-card/sequence_audit.h"

#include <gtest/gtest.h>

#include "instrument/sim/edge_lateness_recorder.h"
#include "support/recording_ports.h"

namespace {

using trapped_card::SequenceAudit;

// One converter sequence as the program runs it, at the divisor's low byte; the card
// misses `missed` of its periods in it.
void run_sequence(SequenceAudit& audit, EdgeLatenessRecorder& recorder, std::uint8_t divisor_low,
                  int missed) {
  audit.write_port(0x43, 0xB6);
  audit.write_port(0x42, divisor_low);
  audit.write_port(0x42, 0);
  audit.write_port(0x61, audit.read_port(0x61) | 0x01);
  // A poll of the converter lasts as long as it lasts: twice here when periods were missed.
  for (int poll = 0; poll < 1 + missed; ++poll) audit.read_port(0x300);
  recorder.pacer_restarted();
  recorder.fall_seen(0, 0);
  recorder.fall_seen(1 + missed, 0);
  audit.read_port(0x300);
  audit.write_port(0x61, audit.read_port(0x61) & ~0x01);
}

TEST(SequenceAudit, ASequenceThatMissedAPeriodIsKeptUnlessTheSameOneFollowsAtOnce) {
  RecordingPorts ports;
  EdgeLatenessRecorder recorder;
  int questions = 0;
  SequenceAudit audit(ports, recorder, [&questions] { return questions; });
  run_sequence(audit, recorder, 0xb0, 0);
  run_sequence(audit, recorder, 0xb0, 1);  // broken, and run again at once:
  run_sequence(audit, recorder, 0xb0, 0);
  run_sequence(audit, recorder, 0xd4, 2);  // broken, and another sequence follows: kept
  run_sequence(audit, recorder, 0xb0, 1);  // broken, and the program asks its question:
  ++questions;
  run_sequence(audit, recorder, 0x88, 0);  // judged broken although another one follows
  run_sequence(audit, recorder, 0x88, 1);  // broken, the last one: kept
  audit.finish();

  EXPECT_EQ(audit.sequences(), 7);
  EXPECT_EQ(audit.missed(), 4);
  EXPECT_EQ(audit.repeated(), 2);
  EXPECT_EQ(audit.kept(), 2);
  EXPECT_EQ(audit.kept_examples(), (std::vector<std::string>{"acquisition 4 (2 period(s) missed)",
                                                             "DAC load 7 (1 period(s) missed)"}));
  // The accesses themselves reach the card unchanged.
  EXPECT_EQ(ports.accesses.front(), (PortAccess{PortAccess::out, 0x43, 0xB6}));
}

}  // namespace
