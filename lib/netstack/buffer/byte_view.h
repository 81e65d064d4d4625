#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korvel::netstack {

// A read-only window on packet bytes with bounds-checked big-endian reads, for parsers that
// must never read past what was received. Every accessor answers a safe value out of
// bounds (0, or an empty view); parsers check has() first and treat a short packet as
// malformed.
class ByteView {
 public:
  constexpr ByteView() = default;
  constexpr explicit ByteView(std::span<const std::byte> bytes) : _bytes(bytes) {}

  constexpr std::size_t size() const { return _bytes.size(); }
  constexpr bool empty() const { return _bytes.empty(); }
  constexpr std::span<const std::byte> bytes() const { return _bytes; }
  const std::byte* data() const { return _bytes.data(); }

  // True when `count` bytes starting at `offset` are inside the view (overflow-safe).
  constexpr bool has(std::size_t offset, std::size_t count) const {
    return offset <= _bytes.size() && count <= _bytes.size() - offset;
  }

  constexpr std::uint8_t u8(std::size_t offset) const {
    return has(offset, 1) ? static_cast<std::uint8_t>(_bytes[offset]) : 0;
  }
  constexpr std::uint16_t u16(std::size_t offset) const {
    if (!has(offset, 2)) return 0;
    return static_cast<std::uint16_t>((raw(offset) << 8) | raw(offset + 1));
  }
  constexpr std::uint32_t u32(std::size_t offset) const {
    if (!has(offset, 4)) return 0;
    return (static_cast<std::uint32_t>(raw(offset)) << 24) | (static_cast<std::uint32_t>(raw(offset + 1)) << 16) |
           (static_cast<std::uint32_t>(raw(offset + 2)) << 8) | static_cast<std::uint32_t>(raw(offset + 3));
  }

  // The part from `offset` on, `count` bytes long (cut to what exists; empty out of bounds).
  constexpr ByteView sub(std::size_t offset, std::size_t count = static_cast<std::size_t>(-1)) const {
    if (offset > _bytes.size()) return {};
    const std::size_t rest = _bytes.size() - offset;
    return ByteView(_bytes.subspan(offset, count < rest ? count : rest));
  }

 private:
  constexpr std::uint32_t raw(std::size_t offset) const { return static_cast<std::uint8_t>(_bytes[offset]); }

  std::span<const std::byte> _bytes;
};

// Big-endian stores into a writable span; the caller guarantees the room (these are used
// only on buffers the stack sized itself).
inline void store8(std::span<std::byte> out, std::size_t offset, std::uint8_t value) {
  out[offset] = static_cast<std::byte>(value);
}
inline void store16(std::span<std::byte> out, std::size_t offset, std::uint16_t value) {
  out[offset] = static_cast<std::byte>(value >> 8);
  out[offset + 1] = static_cast<std::byte>(value & 0xff);
}
inline void store32(std::span<std::byte> out, std::size_t offset, std::uint32_t value) {
  store16(out, offset, static_cast<std::uint16_t>(value >> 16));
  store16(out, offset + 2, static_cast<std::uint16_t>(value & 0xffff));
}

}  // namespace korvel::netstack
