#pragma once
// The x86 port instructions the controller's port accessors compile to, decoded from the
// bytes at a faulting address: the byte forms `in al,dx` (EC), `out dx,al` (EE),
// `in al,imm8` (E4 ib) and `out imm8,al` (E6 ib). The program only ever moves bytes; any
// other instruction is not the card's and is left to fault as it would anyway.
#include <cstdint>
#include <optional>

namespace trapped_card {

struct PortInstruction {
  bool is_read = false;                    // in: the port's byte goes to AL
  std::optional<std::uint8_t> fixed_port;  // imm8 form; none: the port is DX
  int length = 1;                          // bytes to step over
};

std::optional<PortInstruction> decode_port_instruction(const std::uint8_t* code);

}  // namespace trapped_card
