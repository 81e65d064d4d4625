#pragma once

#include <asio/awaitable.hpp>
#include <cstddef>
#include <cstdint>

#include "lib/crypto/bytes.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/result.h"

namespace korvel::core::draxo2 {

// The control messages of stream 0. Session messages (flow id 0) are 1 to 6, flow
// messages (the odd id of a stream or association) 16 to 24.
enum class ctrlType : std::uint8_t {
  cCapabilities = 1,
  cSession = 2,
  cAuthorized = 3,
  cGoAway = 6,
  cOpenTCP = 16,
  cOpenUDP = 17,
  cOpenOK = 18,
  cOpenErr = 19,
  cReset = 23,
  cFinal = 24,
};

// Header: the type, a zero byte, u16 payload length, u32 flow id.
inline constexpr std::size_t ctrlHeader = 8;
// The longest drain a cGoAway may announce.
inline constexpr std::uint32_t kMaxGoAwayDrainMs = 60000;

struct ctrlMsg {
  ctrlType t{};
  std::uint32_t flow = 0;
  crypto::Bytes payload;
};

// Reads one control message. A read error of the header comes back unchanged, a stream
// that ends inside the payload gives the unexpected-end error; a set reserved byte, a type
// this protocol does not define, a flow id or payload length outside the type's bounds, a
// drain above 60000 ms and an open whose endpoint does not decode fail with ErrProtocol.
// No payload is allocated before its length has passed the bounds.
asio::awaitable<runtime::Result<ctrlMsg>> readCtrl(runtime::Conn& r);

// Appends the header and payload of `m` (whose payload has at most 65535 bytes).
crypto::Bytes& appendCtrl(crypto::Bytes& b, const ctrlMsg& m);

}  // namespace korvel::core::draxo2
