#pragma once
// The keys as the program receives them, the way a PC keyboard delivers them: one byte for
// an ordinary key, 0x00 followed by the scan code for an extended key.
#include <cstdint>
#include <string>

namespace pc_keys {

inline const std::string kEnter = "\r";
inline const std::string kEsc = "\x1b";
inline const std::string kBackspace = "\b";
inline const std::string kTab = "\t";

// Scan codes of the extended keys.
constexpr std::uint8_t kScanUp = 0x48;
constexpr std::uint8_t kScanDown = 0x50;
constexpr std::uint8_t kScanLeft = 0x4B;
constexpr std::uint8_t kScanRight = 0x4D;
constexpr std::uint8_t kScanHome = 0x47;
constexpr std::uint8_t kScanEnd = 0x4F;
constexpr std::uint8_t kScanPgUp = 0x49;
constexpr std::uint8_t kScanPgDn = 0x51;
constexpr std::uint8_t kScanIns = 0x52;
constexpr std::uint8_t kScanDel = 0x53;
constexpr std::uint8_t kScanF1 = 0x3B;  // F1..F10 are 0x3B..0x44

inline std::string extended(std::uint8_t scan_code) {
  return std::string{'\0', static_cast<char>(scan_code)};
}
// n from 1 to 10.
inline std::string function_key(int n) {
  return extended(static_cast<std::uint8_t>(kScanF1 + n - 1));
}

}  // namespace pc_keys
