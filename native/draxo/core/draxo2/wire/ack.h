#pragma once

#include <cstdint>
#include <vector>

#include "lib/crypto/bytes.h"
#include "lib/runtime/result.h"
#include "native/draxo/core/draxo2/wire/frame2.h"
#include "native/draxo/core/draxo2/wire/sack_range.h"

namespace korvel::core::draxo2 {

// A decoded acknowledgement of one stream. fAck carries `window` (the receive window the
// receiver offers); fAck2, used by sessions with credit flow control, carries the low 32
// bits of the stream's and the session's credit edges instead.
struct ackFrame {
  std::uint32_t stream = 0;
  std::uint32_t cum = 0;  // next expected chunk sequence; all below it have arrived
  std::uint32_t window = 0;
  std::vector<sackRange> sack;  // ascending, not touching, above cum
  bool credit = false;          // came as, or goes out as, fAck2
  std::uint32_t edge = 0;
  std::uint32_t sedge = 0;
  friend bool operator==(const ackFrame&, const ackFrame&) = default;
};

// The fAck body: stream, cum, window, the count, then at most 16 ranges (further ranges
// are left out).
crypto::Bytes encodeAck(const ackFrame& a);
// The fAck2 body: stream, cum, edge, sedge, the count, then at most 16 ranges.
crypto::Bytes encodeAck2(const ackFrame& a);

// Reads an acknowledgement body: fAck2's layout when `t` is fAck2, else fAck's. A short
// body, a count above 16, a length that does not match the count, or ranges that are empty, out of
// order, touching or not above cum fail with ErrProtocol.
runtime::Result<ackFrame> parseAckFrame(frameType t, crypto::ByteView body);

}  // namespace korvel::core::draxo2
