#pragma once

// Big-endian (network order) integers in byte buffers, the order of every wire format here.
//
//   storeBe32(out, 0x01020304);   // out[0..3] == {1, 2, 3, 4}
//   loadBe32(out) == 0x01020304;

#include <cstdint>

namespace korvel::crypto {

constexpr std::uint16_t loadBe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((std::uint16_t{p[0]} << 8) | p[1]);
}

constexpr std::uint32_t loadBe32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

constexpr std::uint64_t loadBe64(const std::uint8_t* p) {
  return (std::uint64_t{loadBe32(p)} << 32) | loadBe32(p + 4);
}

constexpr void storeBe16(std::uint8_t* out, std::uint16_t value) {
  out[0] = static_cast<std::uint8_t>(value >> 8);
  out[1] = static_cast<std::uint8_t>(value);
}

constexpr void storeBe32(std::uint8_t* out, std::uint32_t value) {
  out[0] = static_cast<std::uint8_t>(value >> 24);
  out[1] = static_cast<std::uint8_t>(value >> 16);
  out[2] = static_cast<std::uint8_t>(value >> 8);
  out[3] = static_cast<std::uint8_t>(value);
}

constexpr void storeBe64(std::uint8_t* out, std::uint64_t value) {
  storeBe32(out, static_cast<std::uint32_t>(value >> 32));
  storeBe32(out + 4, static_cast<std::uint32_t>(value));
}

}  // namespace korvel::crypto
