/*
 * Builds a frame in the two forms tests need: raw wire bytes put together by hand, and the
 * in-memory Frame with its payload copied into a PayloadBuffer. wireFrame takes the length field
 * from the payload, so a test that wants a length at odds with the bytes that follow, or reserved
 * bytes other than zero, has to call header itself.
 */
#pragma once

#include <cstdint>
#include <initializer_list>

#include "lib/crypto/bytes.h"
#include "native/draxo/core/wire/frame.h"

namespace korvel::core::draxo::testing {

// The 16 header bytes of a frame: length, type, flags, reserved, flow id.
inline crypto::Bytes header(std::uint32_t length, std::uint8_t type, std::uint8_t flags, std::uint64_t flowId,
                            std::uint8_t reserved6 = 0, std::uint8_t reserved7 = 0) {
  crypto::Bytes out = {static_cast<std::uint8_t>(length >> 24),
                       static_cast<std::uint8_t>(length >> 16),
                       static_cast<std::uint8_t>(length >> 8),
                       static_cast<std::uint8_t>(length),
                       type,
                       flags,
                       reserved6,
                       reserved7};
  // The flow id goes out highest byte first, like the length: 0x0102 becomes six zero bytes, then
  // 01 02.
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(flowId >> shift));
  return out;
}

// A header followed by `length` payload bytes (or the given payload).
inline crypto::Bytes wireFrame(std::uint8_t type, std::uint8_t flags, std::uint64_t flowId,
                               crypto::ByteView payload) {
  crypto::Bytes out = header(static_cast<std::uint32_t>(payload.size()), type, flags, flowId);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

inline Frame frameOf(Type type, std::uint64_t flowId, crypto::ByteView payload, std::uint8_t flags = 0) {
  return Frame{type, flags, flowId, PayloadBuffer::copyOf(payload)};
}

inline crypto::Bytes bytesOf(std::initializer_list<std::uint8_t> bytes) { return crypto::Bytes(bytes); }

}  // namespace korvel::core::draxo::testing
