#pragma once
// The ports the program speaks to and what their bits and values mean: the digital I/O card
// (two 8255 PPIs at 0x300-0x307), channel 2 of the PC's interval timer and the PC system
// control port. The sequences in pacer.cpp, field_readout.cpp, field_output.cpp and
// moment_acquisition.cpp are written in these names; the simulated instrument decodes the
// same names.
#include <cstdint>

namespace io_port {

// ---------------------------------------------------------------------------------------
// 8255 no. 1 (control word 0x92: port A in, port B in, port C out, all in mode 0)
// ---------------------------------------------------------------------------------------

// 0x300  PPI 1 port A, in: field converter. Shows the byte chosen by the value last
// written to 0x304:
//   status byte  bit 7    1 = count beyond full scale (overflow); bits 0-6 unused
//   count bytes  high or low byte of the 16-bit sign-magnitude count
//                bit 15   1 = positive field, 0 = negative (inverted sign convention)
//                bits 0-14 magnitude, 0..32767
inline constexpr std::uint16_t kFieldConverterData = 0x300;
inline constexpr std::uint8_t kFieldOverflowBit = 0x80;
inline constexpr std::uint16_t kFieldCountPositiveBit = 0x8000;
inline constexpr std::uint16_t kFieldCountMagnitudeMask = 0x7FFF;

// 0x301  PPI 1 port B, in: pick-up ADC, 12-bit sample in offset code (2048 = zero), one
// half chosen by bit 0 of 0x305:
//   bit 0 of 0x305 = 0   bits 7-0 = sample bits 11-4
//   bit 0 of 0x305 = 1   bits 7-4 = sample bits 3-0; bits 3-0 undefined
inline constexpr std::uint16_t kPickupAdcData = 0x301;
inline constexpr int kPickupAdcOffset = 2048;

// 0x302  PPI 1 port C, out: vibrator drive converter code, 0 (arm at rest) to 240 (peak).
inline constexpr std::uint16_t kVibratorDrive = 0x302;

// 0x303  PPI 1 control, out.
//   0x92 = 1 mode set | 00 group A mode 0 | 1 port A in | 0 port C upper out
//          | 0 group B mode 0 | 1 port B in | 0 port C lower out
inline constexpr std::uint16_t kPpi1Control = 0x303;
inline constexpr std::uint8_t kPpi1Mode = 0x92;

// ---------------------------------------------------------------------------------------
// 8255 no. 2 (control word 0x80: ports A, B and C out, all in mode 0)
// ---------------------------------------------------------------------------------------

// 0x304  PPI 2 port A, out: field converter control. The converter decodes whole values,
// written in this order during a reading:
//   2  window closed, count cleared (also the idle value)
//   3  after 2: window open, counting; after 1: low byte of the count on 0x300
//   9  window closed, status byte on 0x300
//   1  high byte of the count on 0x300
inline constexpr std::uint16_t kFieldConverterControl = 0x304;
inline constexpr std::uint8_t kFieldIdle = 2;
inline constexpr std::uint8_t kFieldOpenWindow = 3;
inline constexpr std::uint8_t kFieldSelectStatus = 9;
inline constexpr std::uint8_t kFieldSelectHigh = 1;
inline constexpr std::uint8_t kFieldSelectLow = 3;

// 0x305  PPI 2 port B, out: pick-up ADC control and the load selects of the field DACs.
//   bit 0   ADC byte select: 0 = high 8 bits on 0x301, 1 = low 4 bits
//   bit 1   ADC control line: 1 -> 0 at the start of a phase point, 0 -> 1 at its end
//   bit 4   load select of the fine field DAC
//   bit 6   load select of the main field DAC
//   idle: 3 (bits 0 and 1 high)
inline constexpr std::uint16_t kConverterControl = 0x305;
inline constexpr std::uint8_t kAdcLowByteBit = 0x01;
inline constexpr std::uint8_t kAdcControlBit = 0x02;
inline constexpr std::uint8_t kFineDacLoadBit = 0x10;
inline constexpr std::uint8_t kMainDacLoadBit = 0x40;
inline constexpr std::uint8_t kConverterIdle = kAdcControlBit | kAdcLowByteBit;  // 3
inline constexpr std::uint8_t kAdcStart = 0;                                     // 0
inline constexpr std::uint8_t kAdcSelectHigh = kAdcControlBit;                   // 2
inline constexpr std::uint8_t kAdcSelectLow = kAdcControlBit | kAdcLowByteBit;   // 3
inline constexpr std::uint8_t kFineDacLoad = kFineDacLoadBit | kConverterIdle;   // 0x13
inline constexpr std::uint8_t kMainDacLoad = kMainDacLoadBit | kConverterIdle;   // 0x43

// 0x306  PPI 2 port C, out: serial line of both field DACs and the main DAC's polarity
// relay.
//   bit 0   held at 1 in every value written
//   bit 2   serial data bit
//   bit 3   serial clock (the DAC shifts the data bit in on its rise)
//   bit 4   pulse: main DAC polarity negative
//   bit 5   pulse: main DAC polarity positive
//   idle: 1
inline constexpr std::uint16_t kSerialDac = 0x306;
inline constexpr std::uint8_t kSerialHoldBit = 0x01;
inline constexpr std::uint8_t kSerialDataBit = 0x04;
inline constexpr std::uint8_t kSerialClockBit = 0x08;
inline constexpr std::uint8_t kPolarityNegativeBit = 0x10;
inline constexpr std::uint8_t kPolarityPositiveBit = 0x20;
inline constexpr std::uint8_t kSerialIdle = kSerialHoldBit;  // 1

// 0x307  PPI 2 control, out.
//   0x80 = 1 mode set | 00 group A mode 0 | 0 port A out | 0 port C upper out
//          | 0 group B mode 0 | 0 port B out | 0 port C lower out
inline constexpr std::uint16_t kPpi2Control = 0x307;
inline constexpr std::uint8_t kPpi2Mode = 0x80;

// ---------------------------------------------------------------------------------------
// PC interval timer, channel 2, and the system control port
// ---------------------------------------------------------------------------------------

// 0x42  timer channel 2 count, out: the divisor, low byte then high byte.
inline constexpr std::uint16_t kTimerChannel2 = 0x42;

// 0x43  timer mode register, out.
//   bits 7-6  counter select: 10 = channel 2
//   bits 5-4  access: 11 = low byte, then high byte
//   bits 3-1  mode: 011 = mode 3, square wave
//   bit 0     0 = 16-bit binary count
inline constexpr std::uint16_t kTimerMode = 0x43;
inline constexpr std::uint8_t kTimerChannel2SquareWave = 0xB6;

// Input clock constant from which the divisors are computed (not the 1193182 Hz of the
// timer's crystal: the divisors the instrument was paced with come from this one).
inline constexpr double kTimerClockHz = 1193280.0;

// 0x61  PC system control port, in and out.
//   bit 0   gate of timer channel 2 (1 = counting)
//   bit 1   speaker data (1 = speaker follows channel 2)
//   bits 2-4, 6-7  other system functions, written back as read
//   bit 5   (read) output of timer channel 2
inline constexpr std::uint16_t kSystemControl = 0x61;
inline constexpr std::uint8_t kTimer2GateBit = 0x01;
inline constexpr std::uint8_t kSpeakerDataBit = 0x02;
inline constexpr std::uint8_t kTimer2OutputBit = 0x20;

}  // namespace io_port
