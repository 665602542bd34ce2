#include "sequence_audit.h"

#include <utility>

#include "instrument/port_map.h"

namespace trapped_card {
namespace {
using namespace io_port;

std::string access_text(char kind, std::uint16_t port) {
  return std::string(1, kind) + std::to_string(port);
}
}  // namespace

std::string sequence_kind(const std::string& shape) {
  // The divisor's low byte follows the mode: 0xb0 at 60 Hz, 0x88 for the DACs, 0xd4 at 800 Hz.
  const std::string divisor = access_text('o', kTimerChannel2) + '=';
  const auto at = shape.find(divisor);
  if (at == std::string::npos) return "sequence";
  const int low = std::stoi(shape.substr(at + divisor.size()));
  if (low == 0xb0) return "field reading";
  if (low == 0x88) return "DAC load";
  if (low == 0xd4) return "acquisition";
  return "sequence";
}

SequenceAudit::SequenceAudit(PortIo& inner, const EdgeLatenessRecorder& recorder,
                             std::function<int()> questions_asked)
    : inner_(inner), recorder_(recorder), questions_asked_(std::move(questions_asked)) {}

std::uint8_t SequenceAudit::read_port(std::uint16_t port) {
  const std::uint8_t value = inner_.read_port(port);
  // How often a wait polls the timer's output is timing, not the sequence.
  if (open_ && port != kSystemControl) add_to_shape(access_text('i', port) + ';');
  return value;
}

void SequenceAudit::write_port(std::uint16_t port, std::uint8_t value) {
  if (port == kTimerMode) {
    current_ = Sequence{};
    last_access_.clear();
    current_.number = ++sequences_;
    current_.start = Clock::now();
    missed_at_start_ = recorder_.missed_periods();
    open_ = true;
  }
  inner_.write_port(port, value);
  if (!open_) return;
  add_to_shape(access_text('o', port) + '=' + std::to_string(value) + ';');
  if (port == kSystemControl && (value & kTimer2GateBit) == 0) sequence_ended();
}

// A poll (the same access again and again, until the converter is ready) counts once: how
// long it lasted is timing, not the sequence.
void SequenceAudit::add_to_shape(const std::string& access) {
  if (access == last_access_) return;
  current_.shape += access;
  last_access_ = access;
}

void SequenceAudit::sequence_ended() {
  open_ = false;
  current_.end = Clock::now();
  current_.missed_periods = recorder_.missed_periods() - missed_at_start_;
  current_.questions_at_end = questions_asked_();
  judge_pending(&current_);
  if (current_.missed_periods > 0) {
    ++missed_;
    pending_ = true;
    pending_sequence_ = current_;
  }
}

void SequenceAudit::judge_pending(const Sequence* next) {
  if (!pending_) return;
  pending_ = false;
  const bool asked = questions_asked_() > pending_sequence_.questions_at_end;
  if (asked || (next != nullptr && next->shape == pending_sequence_.shape &&
                next->start - pending_sequence_.end < kRepeatGap)) {
    ++repeated_;
    return;
  }
  ++kept_;
  if (kept_examples_.size() < kKeptShown)
    kept_examples_.push_back(
        sequence_kind(pending_sequence_.shape) + " " + std::to_string(pending_sequence_.number) +
        " (" + std::to_string(pending_sequence_.missed_periods) + " period(s) missed)");
}

void SequenceAudit::finish() {
  judge_pending(nullptr);
}

}  // namespace trapped_card
