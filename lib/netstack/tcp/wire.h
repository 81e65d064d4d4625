#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Big-endian appends for building TCP options (reads go through ByteView).
namespace korvel::netstack::tcp::wire {

inline void put8(std::vector<std::byte>& out, unsigned v) { out.push_back(static_cast<std::byte>(v & 0xff)); }
inline void put16(std::vector<std::byte>& out, unsigned v) {
  put8(out, v >> 8);
  put8(out, v);
}
inline void put32(std::vector<std::byte>& out, std::uint32_t v) {
  put16(out, v >> 16);
  put16(out, v & 0xffff);
}

}  // namespace korvel::netstack::tcp::wire
