/*
 * Holds the parts that do not depend on an adapter implementation: delivering log messages, the
 * default batch send built on the session's own allocate and send calls, and the ring capacity
 * check.
 */
#include "platform/wintun/adapter_library.h"

#include <algorithm>
#include <chrono>

namespace korvel::platform::wintun {

namespace {

// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr std::uint64_t kEpochOffset = 116444736000000000ULL;

std::uint64_t fileTimeNow() {
  const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
  return kEpochOffset + static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count() / 100);
}

}  // namespace

void AdapterLibrary::setLogger(Logger logger) {
  std::lock_guard lock(_loggerMutex);
  _logger = std::move(logger);
}

void AdapterLibrary::log(LogLevel level, std::string_view message) const {
  // The logger is copied under the lock and called outside it, so it may call setLogger itself
  // without deadlock. A replaced logger can still be finishing a call.
  Logger logger;
  {
    std::lock_guard lock(_loggerMutex);
    logger = _logger;
  }
  if (logger) logger(level, fileTimeNow(), message);
}

runtime::Error Session::sendPackets(std::span<const OutboundPacket> packets) {
  for (const auto& packet : packets) {
    const std::size_t size = packet.size();
    // Skipped here because allocateSendPacket refuses a size of 0, which would end the batch.
    if (size == 0) continue;
    auto room = allocateSendPacket(size);
    if (!room) return room.error();
    auto at = std::copy(packet.bytes.begin(), packet.bytes.end(), room->bytes.begin());
    for (const auto& piece : packet.rest) at = std::copy(piece.begin(), piece.end(), at);
    room->offload = packet.offload;
    // Packets before the failing one have already been handed over.
    if (auto err = sendPacket(*room)) return err;
  }
  return {};
}

bool validRingCapacity(std::size_t capacity) {
  // A power of two has a single bit set: 0x20000 & 0x1FFFF is 0, while 0x30000 & 0x2FFFF leaves
  // 0x20000.
  return capacity >= kMinRingCapacity && capacity <= kMaxRingCapacity && (capacity & (capacity - 1)) == 0;
}

}  // namespace korvel::platform::wintun
