#pragma once

#include "lib/netstack/buffer/packet_offload.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace korvel::core::pump {

// The framing of IP packets between the adapter's pumps and the tunnel: a batch is one byte
// buffer of whole records back to back. No header, no trailer; a batch is well-formed when
// its records exactly fill it.
//  - A plain record: a 2-byte big-endian length L (1 to 65535) followed by L bytes of one
//    packet.
//  - A record with offload facts (a large segment, an open checksum; packet_offload.h): a
//    length of 0, then 8 bytes of facts (GSO type, flags with bit 0 "checksum open",
//    gsoSize, checksumStart, checksumOffset; the last three big-endian 16-bit), then a
//    plain record of the packet.
inline constexpr std::size_t kMaxRecordPayload = 0xFFFF;
inline constexpr std::size_t kRecordHeaderSize = 2;
inline constexpr std::size_t kOffloadFactsSize = 8;

// Appends one record, with its facts when they are not plain; a packet of 0 or more than
// 65535 bytes is not appended (false).
bool AppendRecord(std::vector<std::byte>& batch, std::span<const std::byte> packet,
                  const netstack::PacketOffload& offload = {});

// What the walk of a batch found.
enum class BatchWalk {
  consumed,   // every record was visited and they exactly filled the batch
  malformed,  // the walk stopped at a stray tail, a zero length or a record past the end
  stopped,    // the visitor asked to stop (returned false)
};

using RecordVisitor = std::function<bool(std::span<const std::byte> packet, const netstack::PacketOffload& offload)>;

// Visits each whole record from the start, in order, with its facts (plain for a plain
// record). The walk stops when fewer than 2 bytes remain, at a record that would reach past
// the end, at facts that are cut short or unknown (a GSO type or flag this framing does not
// have), or at a length of 0 where a packet's length belongs; records before the fault
// have been visited. An empty batch is consumed.
BatchWalk ForEachRecord(std::span<const std::byte> batch, const RecordVisitor& visit);

// The same for a reader that takes plain packets only: the packet of a record with facts
// is handed over as its bytes stand (a large segment whole, an open checksum open).
BatchWalk ForEachRecord(std::span<const std::byte> batch,
                        const std::function<bool(std::span<const std::byte> packet)>& visit);

}  // namespace korvel::core::pump
