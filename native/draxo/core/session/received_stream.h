#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "native/draxo/core/session/flow.h"
#include "native/draxo/core/wire/payload_buffer.h"

namespace korvel::core::draxo {

// Data payloads of fewer bytes than this are copied into the flow's queue rather than kept
// as they arrived.
inline constexpr std::size_t kCoalesceBelow = 4096;
// The least storage a copied payload starts when the last chunk has no room left for it
// (the rest of the payload when that is more).
inline constexpr std::size_t kCoalesceCapacity = 1024;

// Queues one Data payload of a TCP flow behind the bytes already received, with the credit
// it cost; answers the charge that no chunk carries (an empty payload with nothing queued),
// which the caller grants back at once.
//
// A node may cut the stream into frames as small as it likes and each one counts 16 bytes
// against the credit beyond its payload: kept a frame to a chunk, tiny frames would cost
// an allocation and a queue entry each, several times what they are charged. So a small
// payload fills what room the last chunk's storage has left, and the rest goes into fresh
// storage of at least kCoalesceCapacity bytes that later payloads fill in turn; what the
// flow holds then stays within about the credit the node spent. A payload of kCoalesceBelow bytes or more is
// queued as it is, without a copy. A chunk carries the charge of every payload whose last
// byte it holds, so the credit comes back once the reader has taken those bytes.
std::uint64_t queueStreamPayload(std::deque<chunk>& queue, PayloadBuffer payload, std::uint64_t charge);

}  // namespace korvel::core::draxo
