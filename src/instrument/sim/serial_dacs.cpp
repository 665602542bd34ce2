#include "instrument/sim/serial_dacs.h"

#include "instrument/port_map.h"

using namespace io_port;

// The clock's rise shifts the data bit into the shared 16-bit register, most significant
// bit first, unless a load select is active: then the same rise transfers the register
// into the selected DAC instead of shifting. A rise of a polarity line throws the relay.
bool SerialDacs::set_serial_lines(std::uint8_t port_0x306) {
  const auto rising = static_cast<std::uint8_t>(port_0x306 & ~serial_lines_);
  serial_lines_ = port_0x306;
  bool changed = false;
  const auto throw_relay = [&](int polarity) {
    changed = changed || polarity_ != polarity;
    polarity_ = polarity;
  };
  if ((rising & kPolarityPositiveBit) && !(port_0x306 & kPolarityNegativeBit)) throw_relay(1);
  if ((rising & kPolarityNegativeBit) && !(port_0x306 & kPolarityPositiveBit)) throw_relay(-1);
  if (!(rising & kSerialClockBit)) return changed;
  const bool fine_selected = load_selects_ & kFineDacLoadBit;
  const bool main_selected = load_selects_ & kMainDacLoadBit;
  if (!fine_selected && !main_selected) {
    const std::uint16_t data = (port_0x306 & kSerialDataBit) ? 1 : 0;
    shift_register_ = static_cast<std::uint16_t>((shift_register_ << 1) | data);
    return changed;
  }
  if (fine_selected) {
    changed = changed || fine_code_ != shift_register_;
    fine_code_ = shift_register_;
  }
  if (main_selected) {
    changed = changed || main_code_ != shift_register_;
    main_code_ = shift_register_;
  }
  return changed;
}
