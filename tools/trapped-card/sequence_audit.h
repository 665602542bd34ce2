#pragma once
// The card's own account of the program's converter sequences: each runs from the write of
// the timer's mode (0x43) to the write to 0x61 that closes the gate, and the card knows
// which of its pacer periods passed without a wait of the program (the edge recorder's
// missed periods). A sequence that missed one must not be kept: the program runs it again
// at once, so the card takes a sequence as kept unless the next one is the same sequence
// (the same ports in the same order, the same values written, a poll counted once) started
// within kRepeatGap of its end, or the program asked its question after lost periods
// before the next one (it then repeats the sequence, gives the Sample up or ends the run).
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "instrument/port_io.h"
#include "instrument/sim/edge_lateness_recorder.h"

namespace trapped_card {

class SequenceAudit : public PortIo {
 public:
  using Clock = std::chrono::steady_clock;
  // A repeat follows its broken run at once; the program's own pauses between two equal
  // sequences (0.3 s between field readings) are far longer.
  static constexpr std::chrono::milliseconds kRepeatGap{100};
  static constexpr std::size_t kKeptShown = 5;

  // questions_asked: how many times the program has asked its question after lost periods.
  SequenceAudit(PortIo& inner, const EdgeLatenessRecorder& recorder,
                std::function<int()> questions_asked);

  std::uint8_t read_port(std::uint16_t port) override;
  void write_port(std::uint16_t port, std::uint8_t value) override;
  void mask_interrupts() override { inner_.mask_interrupts(); }
  void unmask_interrupts() override { inner_.unmask_interrupts(); }

  // The program has ended: a sequence still waiting to be judged was its last, and kept.
  void finish();

  std::int64_t sequences() const { return sequences_; }
  std::int64_t missed() const { return missed_; }  // sequences that missed a card period
  // Of those, run again (or given up at the question) by the program.
  std::int64_t repeated() const { return repeated_; }
  std::int64_t kept() const { return kept_; }  // of those, kept by the program
  // The first kKeptShown kept ones: "field reading 12 (2 periods missed)".
  const std::vector<std::string>& kept_examples() const { return kept_examples_; }

 private:
  struct Sequence {
    std::string shape;
    std::int64_t number = 0;
    std::int64_t missed_periods = 0;
    int questions_at_end = 0;
    Clock::time_point start, end;
  };
  void add_to_shape(const std::string& access);
  void sequence_ended();
  void judge_pending(const Sequence* next);

  PortIo& inner_;
  const EdgeLatenessRecorder& recorder_;
  std::function<int()> questions_asked_;
  bool open_ = false;
  Sequence current_;
  std::string last_access_;
  std::int64_t missed_at_start_ = 0;
  bool pending_ = false;  // a sequence that missed a period, until the next one shows
  Sequence pending_sequence_;
  std::int64_t sequences_ = 0, missed_ = 0, repeated_ = 0, kept_ = 0;
  std::vector<std::string> kept_examples_;
};

// "sequence kinds": the pacer's divisor tells them apart.
std::string sequence_kind(const std::string& shape);

}  // namespace trapped_card
