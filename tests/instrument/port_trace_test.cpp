#include "instrument/port_trace.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/recording_ports.h"

namespace {

struct TraceFixture {
  RecordingPorts inner;
  std::ostringstream out;
  int clock_reads = 0;
  TracingPorts ports{inner, out, [this] { return 36000.0 + 0.00125 * ++clock_reads; }};
};

TEST(TracingPorts, WritesEveryAccessInOrderAndPassesItOn) {
  TraceFixture f;
  f.inner.queue_reads(0x300, {0xC5});
  f.ports.write_port(0x302, 9);
  EXPECT_EQ(f.ports.read_port(0x300), 0xC5);
  f.ports.mask_interrupts();
  f.ports.write_port(0x43, 0xB6);
  f.ports.unmask_interrupts();
  f.ports.flush();

  EXPECT_EQ(f.out.str(),
            "36000.001250 out 302 9\n"
            "36000.002500 in 300 c5\n"
            "36000.003750 cli 0 0\n"
            "36000.005000 out 43 b6\n"
            "36000.006250 sti 0 0\n");
  EXPECT_EQ(f.inner.accesses, (std::vector<PortAccess>{{PortAccess::out, 0x302, 9},
                                                       {PortAccess::in, 0x300, 0xC5},
                                                       {PortAccess::cli, 0, 0},
                                                       {PortAccess::out, 0x43, 0xB6},
                                                       {PortAccess::sti, 0, 0}}));
  EXPECT_TRUE(f.inner.interrupts_masked == false);
}

// The polling of a pacer wait is one line per level, stamped with its first read; the clock
// is not asked for the reads that only add to a run.
TEST(TracingPorts, CollapsesRunsOfIdenticalTimerReads) {
  TraceFixture f;
  f.inner.queue_reads(0x61, {0x20, 0x00, 0x00, 0x00, 0x20, 0x20, 0x00, 0x21});
  for (int i = 0; i < 7; ++i) f.ports.read_port(0x61);
  f.ports.write_port(0x305, 2);
  EXPECT_EQ(f.ports.read_port(0x61), 0x21);

  EXPECT_EQ(f.out.str(),
            "36000.001250 in 61 20\n"
            "36000.002500 in 61 0 x3\n"
            "36000.003750 in 61 20 x2\n"
            "36000.005000 in 61 0\n"
            "36000.006250 out 305 2\n");
  EXPECT_EQ(f.clock_reads, 6);
  EXPECT_EQ(f.inner.count(PortAccess::in, 0x61), 8);
}

// Counts the flushes of the stream it holds.
class FlushCountingBuffer : public std::stringbuf {
 public:
  int flushes = 0;

 protected:
  int sync() override {
    ++flushes;
    return 0;
  }
};

// Holding sequences, nothing reaches the file between two pacer waits: the sequence is
// written, and flushed, once interrupts are unmasked at its end.
TEST(TracingPorts, KeepsAHeldSequenceInMemoryUntilItEnds) {
  RecordingPorts inner;
  FlushCountingBuffer buffer;
  std::ostream out(&buffer);
  TracingPorts ports(
      inner, out, [] { return 2.0; }, true);
  ports.write_port(0x303, 0x92);
  EXPECT_EQ(buffer.str(), "2.000000 out 303 92\n");
  EXPECT_EQ(buffer.flushes, 1);

  ports.mask_interrupts();
  ports.write_port(0x43, 0xB6);
  ports.read_port(0x61);
  ports.read_port(0x300);
  EXPECT_EQ(buffer.str(), "2.000000 out 303 92\n");
  EXPECT_EQ(buffer.flushes, 1);

  ports.unmask_interrupts();
  EXPECT_EQ(buffer.str(),
            "2.000000 out 303 92\n2.000000 cli 0 0\n2.000000 out 43 b6\n2.000000 in 61 20\n"
            "2.000000 in 300 0\n2.000000 sti 0 0\n");
  EXPECT_EQ(buffer.flushes, 2);
}

// Not holding them, the lines go to the stream as they come, and the stream's own buffer
// decides when the file is written.
TEST(TracingPorts, StreamsASequenceNotHeld) {
  RecordingPorts inner;
  FlushCountingBuffer buffer;
  std::ostream out(&buffer);
  TracingPorts ports(inner, out, [] { return 2.0; });
  ports.mask_interrupts();
  ports.write_port(0x43, 0xB6);
  EXPECT_EQ(buffer.str(), "2.000000 cli 0 0\n2.000000 out 43 b6\n");
  ports.unmask_interrupts();
  EXPECT_EQ(buffer.str(), "2.000000 cli 0 0\n2.000000 out 43 b6\n2.000000 sti 0 0\n");
  EXPECT_EQ(buffer.flushes, 0);
}

TEST(TracingPorts, RunsOfOtherPortsAreNotCollapsed) {
  TraceFixture f;
  f.ports.read_port(0x301);
  f.ports.read_port(0x301);
  EXPECT_EQ(f.out.str(), "36000.001250 in 301 0\n36000.002500 in 301 0\n");
}

TEST(TracingPorts, WritesThePendingRunWhenDestroyed) {
  RecordingPorts inner;
  std::ostringstream out;
  {
    TracingPorts ports(inner, out, [] { return 1.5; });
    inner.queue_reads(0x61, {0x20, 0x20});
    ports.read_port(0x61);
    ports.read_port(0x61);
    EXPECT_EQ(out.str(), "");
  }
  EXPECT_EQ(out.str(), "1.500000 in 61 20 x2\n");
}

}  // namespace
