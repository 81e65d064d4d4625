/*
 * Writes and reads the byte framing of packet batches. AppendRecord adds one packet to the end of
 * a buffer; ForEachRecord walks such a buffer and hands each packet to a visitor as a view into
 * the batch, without a copy. A length of 0 can mark offload facts because an empty packet is never
 * appended. Both sides must keep the same field order and sizes, since nothing in the bytes names
 * them.
 */
#include "native/draxo/pump/packet_batch.h"

namespace korvel::core::pump {

namespace {

constexpr std::byte kChecksumOpen{0x01};

void putU16(std::vector<std::byte>& out, std::uint16_t value) {
  out.push_back(static_cast<std::byte>(value >> 8));
  out.push_back(static_cast<std::byte>(value & 0xFF));
}

std::uint16_t u16At(std::span<const std::byte> bytes, std::size_t at) {
  return static_cast<std::uint16_t>((std::to_integer<unsigned>(bytes[at]) << 8) | std::to_integer<unsigned>(bytes[at + 1]));
}

// The facts of a record with offload facts (the 8 bytes after its 0 length), or false
// when they name what this framing does not have.
bool readFacts(std::span<const std::byte> facts, netstack::PacketOffload& out) {
  const auto gso = std::to_integer<unsigned>(facts[0]);
  // The bound takes udp as the highest GSO type: a larger value is refused before the cast.
  if (gso > static_cast<unsigned>(netstack::GsoType::udp)) return false;
  if ((facts[1] & ~kChecksumOpen) != std::byte{0}) return false;
  out.gso = static_cast<netstack::GsoType>(gso);
  out.needsChecksum = (facts[1] & kChecksumOpen) != std::byte{0};
  out.gsoSize = u16At(facts, 2);
  out.checksumStart = u16At(facts, 4);
  out.checksumOffset = u16At(facts, 6);
  return true;
}

}  // namespace

bool AppendRecord(std::vector<std::byte>& batch, std::span<const std::byte> packet,
                  const netstack::PacketOffload& offload) {
  // Checked before the first byte is written, so a refused packet leaves the batch as it was; the
  // upper limit also lets the size fit its 16 bits.
  if (packet.empty() || packet.size() > kMaxRecordPayload) return false;
  if (!offload.plain()) {
    putU16(batch, 0);
    batch.push_back(static_cast<std::byte>(offload.gso));
    batch.push_back(offload.needsChecksum ? kChecksumOpen : std::byte{0});
    putU16(batch, offload.gsoSize);
    putU16(batch, offload.checksumStart);
    putU16(batch, offload.checksumOffset);
  }
  // A 1500-byte packet gets the length bytes 05 DC and takes 1502 bytes, or 1512 with facts.
  putU16(batch, static_cast<std::uint16_t>(packet.size()));
  batch.insert(batch.end(), packet.begin(), packet.end());
  return true;
}

BatchWalk ForEachRecord(std::span<const std::byte> batch, const RecordVisitor& visit) {
  std::size_t at = 0;
  while (batch.size() - at >= kRecordHeaderSize) {
    std::size_t size = u16At(batch, at);
    std::size_t header = kRecordHeaderSize;
    netstack::PacketOffload facts;
    if (size == 0) {
      // Facts, then the packet's own length.
      if (batch.size() - at < 2 * kRecordHeaderSize + kOffloadFactsSize) return BatchWalk::malformed;
      if (!readFacts(batch.subspan(at + kRecordHeaderSize, kOffloadFactsSize), facts)) return BatchWalk::malformed;
      header = 2 * kRecordHeaderSize + kOffloadFactsSize;
      size = u16At(batch, at + kRecordHeaderSize + kOffloadFactsSize);
    }
    // The header is known to be there, so the subtraction cannot wrap. With 10 bytes left and a
    // plain header, a size of 8 fits and 9 is malformed.
    if (size == 0 || size > batch.size() - at - header) return BatchWalk::malformed;
    if (!visit(batch.subspan(at + header, size), facts)) return BatchWalk::stopped;
    at += header + size;
  }
  return at == batch.size() ? BatchWalk::consumed : BatchWalk::malformed;
}

BatchWalk ForEachRecord(std::span<const std::byte> batch,
                        const std::function<bool(std::span<const std::byte> packet)>& visit) {
  return ForEachRecord(batch, [&](std::span<const std::byte> packet, const netstack::PacketOffload&) {
    return visit(packet);
  });
}

}  // namespace korvel::core::pump
