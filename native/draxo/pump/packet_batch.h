#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace korvel::core::pump {

// The framing of IP packets between the adapter's pumps and the tunnel: a batch is one byte
// buffer of whole records back to back, each a 2-byte big-endian length L (1 to 65535)
// followed by L bytes of one packet. No header, no trailer; a batch is well-formed when its
// records exactly fill it.
inline constexpr std::size_t kMaxRecordPayload = 0xFFFF;
inline constexpr std::size_t kRecordHeaderSize = 2;

// Appends one record; a packet of 0 or more than 65535 bytes is not appended (false).
bool AppendRecord(std::vector<std::byte>& batch, std::span<const std::byte> packet);

// What the walk of a batch found.
enum class BatchWalk {
  consumed,   // every record was visited and they exactly filled the batch
  malformed,  // the walk stopped at a stray tail, a zero length or a record past the end
  stopped,    // the visitor asked to stop (returned false)
};

// Visits each whole record from the start, in order. The walk stops when fewer than 2 bytes
// remain, at a length of 0, or at a record that would reach past the end; records before
// the fault have been visited. An empty batch is consumed.
BatchWalk ForEachRecord(std::span<const std::byte> batch,
                        const std::function<bool(std::span<const std::byte> packet)>& visit);

}  // namespace korvel::core::pump
