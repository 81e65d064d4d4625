#include "native/draxo/core/draxo2/wire/ack.h"

#include <algorithm>

#include "lib/crypto/big_endian.h"
#include "native/draxo/core/draxo2/wire/protocol_error.h"

namespace korvel::core::draxo2 {
namespace {

// Writes the fixed fields (`fields`, each a u32), the range count and the first ranges.
crypto::Bytes encodeWith(std::initializer_list<std::uint32_t> fields, const std::vector<sackRange>& sack) {
  const std::size_t n = std::min(sack.size(), maxSACK);
  crypto::Bytes out(4 * fields.size() + 1 + 8 * n);
  std::uint8_t* p = out.data();
  for (std::uint32_t field : fields) {
    crypto::storeBe32(p, field);
    p += 4;
  }
  *p++ = static_cast<std::uint8_t>(n);
  for (std::size_t i = 0; i < n; ++i, p += 8) {
    crypto::storeBe32(p, sack[i].start);
    crypto::storeBe32(p + 4, sack[i].end);
  }
  return out;
}

}  // namespace

crypto::Bytes encodeAck(const ackFrame& a) { return encodeWith({a.stream, a.cum, a.window}, a.sack); }

crypto::Bytes encodeAck2(const ackFrame& a) { return encodeWith({a.stream, a.cum, a.edge, a.sedge}, a.sack); }

runtime::Result<ackFrame> parseAckFrame(frameType t, crypto::ByteView body) {
  const bool credit = t == frameType::fAck2;
  const std::size_t fixed = credit ? 17 : 13;
  if (body.size() < fixed) return ErrProtocol();
  ackFrame ack;
  ack.stream = u32(body, 0);
  ack.cum = u32(body, 4);
  if (credit) {
    ack.credit = true;
    ack.edge = u32(body, 8);
    ack.sedge = u32(body, 12);
  } else {
    ack.window = u32(body, 8);
  }
  const std::size_t count = body[fixed - 1];
  if (count > maxSACK || body.size() != fixed + 8 * count) return ErrProtocol();
  ack.sack.reserve(count);
  std::uint32_t prev = ack.cum;
  for (std::size_t i = 0; i < count; ++i) {
    const sackRange range{u32(body, fixed + 8 * i), u32(body, fixed + 8 * i + 4)};
    if (range.start <= prev || range.end <= range.start) return ErrProtocol();
    ack.sack.push_back(range);
    prev = range.end;
  }
  return ack;
}

}  // namespace korvel::core::draxo2
