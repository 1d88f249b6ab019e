/*
 * Builds, prints and compares 128-bit identifiers split into Data1 to Data4. A generated value is
 * random with its version and variant bits forced. Emptiness and equality compare the object's raw
 * bytes with memcmp.
 */
#include <cstring>

#include "libplatform/core.h"
#include "platform/os/process.h"

namespace zorvplatform {

guid_t::guid_t(bool generate) : Data1(0), Data2(0), Data3(0), Data4{} {
  if (!generate) return;
  // A random (version 4, RFC 9562 variant) UUID. Should the system's source
  // fail, the value stays null, as a failed generation leaves it.
  unsigned char bytes[16];
  if (!os::RandomBytes(bytes, sizeof bytes)) return;
  std::memcpy(&Data1, bytes, 4);
  std::memcpy(&Data2, bytes + 4, 2);
  std::memcpy(&Data3, bytes + 6, 2);
  std::memcpy(Data4, bytes + 8, 8);
  // Keeps the low 12 bits and sets the version nibble, so 0xABCD becomes 0x4BCD.
  Data3 = static_cast<std::uint16_t>((Data3 & 0x0FFF) | 0x4000);
  // Forces the top two bits to 10, so 0xFF becomes 0xBF.
  Data4[0] = static_cast<std::uint8_t>((Data4[0] & 0x3F) | 0x80);
}

guid_t::guid_t(const GUID& value) : Data1(value.Data1), Data2(value.Data2), Data3(value.Data3) {
  std::memcpy(Data4, value.Data4, sizeof Data4);
}

CString guid_t::ToString() const {
  CString text;
  // Lowercase hex in 8-4-4-4-12 groups, with Data4 printed byte by byte in order.
  text.Format(_T("%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x"), Data1, Data2, Data3, Data4[0], Data4[1],
              Data4[2], Data4[3], Data4[4], Data4[5], Data4[6], Data4[7]);
  return text;
}

bool guid_t::IsEmpty() const {
  // Built with generate false, so every field is zero.
  static const guid_t null;
  return std::memcmp(this, &null, sizeof null) == 0;
}

bool operator==(const guid_t& a, const guid_t& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace zorvplatform
