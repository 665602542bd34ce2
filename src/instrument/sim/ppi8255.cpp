#include "instrument/sim/ppi8255.h"

namespace {
// Mode-set word bit map:
//   bit 7     1 = mode set (0 = port C bit set/reset)
//   bits 6-5  group A mode      bit 4  port A: 1 input, 0 output
//   bit 3     port C upper: 1 input, 0 output
//   bit 2     group B mode      bit 1  port B: 1 input, 0 output
//   bit 0     port C lower: 1 input, 0 output
// Bit set/reset word: bits 3-1 the bit of port C, bit 0 its new value.
constexpr std::uint8_t mode_set_bit = 0x80;
constexpr std::uint8_t port_a_input_bit = 0x10;
constexpr std::uint8_t port_c_upper_input_bit = 0x08;
constexpr std::uint8_t port_b_input_bit = 0x02;
constexpr std::uint8_t port_c_lower_input_bit = 0x01;
constexpr int bit_select_shift = 1;
constexpr std::uint8_t bit_select_mask = 0x07;
constexpr std::uint8_t bit_value_bit = 0x01;
}  // namespace

void Ppi8255::write_control(std::uint8_t word) {
  if (word & mode_set_bit) {
    output_mask_[a] = (word & port_a_input_bit) ? 0x00 : 0xFF;
    output_mask_[b] = (word & port_b_input_bit) ? 0x00 : 0xFF;
    output_mask_[c] = static_cast<std::uint8_t>(((word & port_c_upper_input_bit) ? 0x00 : 0xF0) |
                                                ((word & port_c_lower_input_bit) ? 0x00 : 0x0F));
    latch_ = {};
    return;
  }
  const auto bit = static_cast<std::uint8_t>(1u << ((word >> bit_select_shift) & bit_select_mask));
  latch_[c] =
      static_cast<std::uint8_t>((word & bit_value_bit) ? (latch_[c] | bit) : (latch_[c] & ~bit));
}
