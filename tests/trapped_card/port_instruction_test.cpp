// The instructions the trapped card answers, and what it leaves to fault.
#include "trapped-card/port_instruction.h"

#include <gtest/gtest.h>

namespace {

using trapped_card::decode_port_instruction;

TEST(PortInstruction, TheByteFormsAreDecodedWithTheirLength) {
  struct Case {
    std::uint8_t code[2];
    bool is_read;
    std::optional<std::uint8_t> fixed_port;
    int length;
  };
  const Case cases[] = {
      {{0xEC, 0x90}, true, std::nullopt, 1},   // in al,dx
      {{0xEE, 0x90}, false, std::nullopt, 1},  // out dx,al
      {{0xE4, 0x61}, true, 0x61, 2},           // in al,0x61
      {{0xE6, 0x43}, false, 0x43, 2},          // out 0x43,al
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code[0]));
    const auto decoded = decode_port_instruction(c.code);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->is_read, c.is_read);
    EXPECT_EQ(decoded->fixed_port, c.fixed_port);
    EXPECT_EQ(decoded->length, c.length);
  }
}

TEST(PortInstruction, OtherFaultsAreNotTheCards) {
  // A load through a bad pointer, a word-wide in, and an operand-size prefix.
  const std::uint8_t others[][2] = {{0x8B, 0x00}, {0xED, 0x00}, {0x66, 0xEC}};
  for (const auto& code : others) EXPECT_FALSE(decode_port_instruction(code).has_value());
}

}  // namespace
