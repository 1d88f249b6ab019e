// Little-endian integers in byte buffers, on any host: the one reader and
// writer for the library's binary forms (time stamps, byte buffers, version
// records, UTF-16LE text). The pointers need no alignment.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace zorvplatform {

namespace detail {

template <typename T>
inline T FromLittleEndian(T value) {
  if constexpr (std::endian::native == std::endian::big) {
    if constexpr (sizeof(T) == 2) return static_cast<T>(__builtin_bswap16(value));
    if constexpr (sizeof(T) == 4) return static_cast<T>(__builtin_bswap32(value));
    if constexpr (sizeof(T) == 8) return static_cast<T>(__builtin_bswap64(value));
  }
  return value;
}

template <typename T>
inline T LoadLittleEndian(const void* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return FromLittleEndian(value);
}

template <typename T>
inline void StoreLittleEndian(void* p, T value) {
  value = FromLittleEndian(value);  // the swap is its own inverse
  std::memcpy(p, &value, sizeof value);
}

}  // namespace detail

// The value of the 2, 4 or 8 bytes at `p`, first byte lowest.
inline std::uint16_t LoadLittleEndian16(const void* p) { return detail::LoadLittleEndian<std::uint16_t>(p); }
inline std::uint32_t LoadLittleEndian32(const void* p) { return detail::LoadLittleEndian<std::uint32_t>(p); }
inline std::uint64_t LoadLittleEndian64(const void* p) { return detail::LoadLittleEndian<std::uint64_t>(p); }

// Writes `value` to the 2, 4 or 8 bytes at `p`, lowest byte first.
inline void StoreLittleEndian16(void* p, std::uint16_t value) { detail::StoreLittleEndian(p, value); }
inline void StoreLittleEndian32(void* p, std::uint32_t value) { detail::StoreLittleEndian(p, value); }
inline void StoreLittleEndian64(void* p, std::uint64_t value) { detail::StoreLittleEndian(p, value); }

}  // namespace zorvplatform
