/*
 * The default way of a writer with packet lists: the packets are framed in order into one batch
 * for the virtual WritePackets(), and the send variant does this before it returns.
 */
#include "native/draxo/pump/packet_writer.h"

#include "native/draxo/pump/packet_batch.h"

namespace korvel::core::pump {

runtime::Error adapterClosedError() {
  return runtime::Error::make(runtime::ErrorKind::closed, "draxo: adapter is closed");
}

runtime::Error PacketWriter::WritePacketList(std::span<const netstack::PacketBuffer> packets, std::size_t& skipped) {
  skipped = 0;
  std::vector<std::byte> framed;
  for (const auto& packet : packets) {
    if (!AppendRecord(framed, packet.bytes(), packet.offload())) ++skipped;
  }
  // With nothing framed, say one empty packet, WritePackets() is not called and the answer is
  // success.
  if (framed.empty()) return {};
  return WritePackets(framed);
}

runtime::Error PacketWriter::SendPacketList(std::vector<netstack::PacketBuffer>& packets, std::size_t& skipped) {
  auto err = WritePacketList(packets, skipped);
  packets.clear();
  return err;
}

}  // namespace korvel::core::pump
