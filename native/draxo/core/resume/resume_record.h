#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace korvel::core::draxo {

// Everything a resumable stream sends after the resume exchange is a record: the stream
// offset of its first payload byte, the sender's acknowledgement (bytes it has received),
// the payload length, all big-endian, then the payload. A record without payload carries
// only the acknowledgement.
inline constexpr std::size_t resumeChunk = 32768;
inline constexpr std::size_t resumeHeaderSize = 20;

struct resumeRecordHeader {
  std::uint64_t offset = 0;
  std::uint64_t ack = 0;
  std::uint32_t length = 0;
};

std::array<std::uint8_t, resumeHeaderSize> encodeResumeHeader(const resumeRecordHeader& header);
resumeRecordHeader decodeResumeHeader(const std::array<std::uint8_t, resumeHeaderSize>& bytes);

// The timing of a resumable stream: acknowledgements, stall detection, the back-off of its
// redials, and the budget of one resume dial.
inline constexpr auto resumeAckDelay = std::chrono::milliseconds(10);
inline constexpr auto resumeStallThreshold = std::chrono::seconds(5);
inline constexpr auto resumeStallCheck = std::chrono::seconds(1);
inline constexpr auto resumeBackoffFirst = std::chrono::milliseconds(50);
inline constexpr auto resumeBackoffMax = std::chrono::seconds(1);
inline constexpr auto resumeDialBudget = std::chrono::seconds(20);

}  // namespace korvel::core::draxo
