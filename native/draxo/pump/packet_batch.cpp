#include "native/draxo/pump/packet_batch.h"

namespace korvel::core::pump {

bool AppendRecord(std::vector<std::byte>& batch, std::span<const std::byte> packet) {
  if (packet.empty() || packet.size() > kMaxRecordPayload) return false;
  const auto size = static_cast<std::uint16_t>(packet.size());
  batch.push_back(static_cast<std::byte>(size >> 8));
  batch.push_back(static_cast<std::byte>(size & 0xFF));
  batch.insert(batch.end(), packet.begin(), packet.end());
  return true;
}

BatchWalk ForEachRecord(std::span<const std::byte> batch,
                        const std::function<bool(std::span<const std::byte> packet)>& visit) {
  std::size_t at = 0;
  while (batch.size() - at >= kRecordHeaderSize) {
    const std::size_t size = (std::to_integer<std::size_t>(batch[at]) << 8) |
                             std::to_integer<std::size_t>(batch[at + 1]);
    if (size == 0 || size > batch.size() - at - kRecordHeaderSize) return BatchWalk::malformed;
    if (!visit(batch.subspan(at + kRecordHeaderSize, size))) return BatchWalk::stopped;
    at += kRecordHeaderSize + size;
  }
  return at == batch.size() ? BatchWalk::consumed : BatchWalk::malformed;
}

}  // namespace korvel::core::pump
