/*
 * Maps an instruction's opening bytes to its direction, port source and length, which the fault
 * handler uses to answer and step over it.
 */
#include "port_instruction.h"

namespace trapped_card {
namespace {
constexpr std::uint8_t kInAlDx = 0xEC, kOutDxAl = 0xEE, kInAlImm = 0xE4, kOutImmAl = 0xE6;
}  // namespace

std::optional<PortInstruction> decode_port_instruction(const std::uint8_t* code) {
  switch (code[0]) {
    case kInAlDx:
      return PortInstruction{true, std::nullopt, 1};
    case kOutDxAl:
      return PortInstruction{false, std::nullopt, 1};
    case kInAlImm:
      // code[1] is read just for the two-byte forms.
      return PortInstruction{true, code[1], 2};
    case kOutImmAl:
      return PortInstruction{false, code[1], 2};
    default:
      return std::nullopt;
  }
}

}  // namespace trapped_card
