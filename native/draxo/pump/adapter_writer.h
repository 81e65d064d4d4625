#pragma once

#include "native/draxo/pump/packet_writer.h"
#include "lib/netstack/link/segment_offload.h"
#include "native/draxo/pump/write_thread.h"
#include "platform/wintun/adapter_library.h"

#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace korvel::core::pump {

// The engine's packet writer: puts the packets the tunnel receives into the adapter's ring
// towards the system, one packet or one framed batch at a time. Writes from any task are
// serialised (one hold of the writer's lock per batch), so at most one batch goes in at a
// time. close() refuses every later write; the ring itself is ended by whoever owns it
// (the pump's dispose).
//
// Towards a device that takes offloads (Session::sendsOffloads(), the Linux TUN device) a
// batch goes in one sendPackets() call, and the TCP segments of one flow that follow each
// other in it go as one large segment (planLargeSegments: gsoSize = their payload, the
// checksum left open), so the system takes one packet where the tunnel sent dozens.
// Records that carry offload facts already (the tunnel's stack merged them) go with those
// facts. Elsewhere each packet is allocated, copied and sent as the ring wants.
// SendPacketList() writes from the writer's own thread; close() ends that thread.
class AdapterWriter final : public PacketWriter {
 public:
  explicit AdapterWriter(std::shared_ptr<platform::wintun::Session> session);

  // An empty packet succeeds without writing. Fails with "draxo: adapter is closed" after
  // close() or without a ring, "draxo: allocate send packet: %w" when the ring has no room
  // (or refuses the size), "draxo: send packet: %w" when the ring refuses the packet.
  runtime::Error WritePacket(std::span<const std::byte> packet) override;
  // Writes each whole record in order; the first failed write ends the call with its error.
  // A stray tail, a length of 0 or a record past the end fails with "draxo: malformed
  // packet batch" after the records before it were written. An empty batch succeeds.
  // Records with offload facts go to such a device with their facts (never merged with
  // others); elsewhere they are cut into the packets the facts stand for.
  runtime::Error WritePackets(std::span<const std::byte> batch) override;
  // The same for packets as the stack left them, without framing: their bytes go to the
  // device where they lie (one sendPackets() call, no copy where nothing is merged or cut).
  // Packets that are empty or longer than a record can carry are skipped and counted.
  runtime::Error WritePacketList(std::span<const netstack::PacketBuffer> packets, std::size_t& skipped) override;
  // The same through the writer's own thread (WriteThread): a list of the kind the caller
  // writes while nothing waits goes at once, the rest in order from that thread.
  runtime::Error SendPacketList(std::vector<netstack::PacketBuffer>& packets, std::size_t& skipped) override;
  // The ring's device takes packets with offload facts (Session::sendsOffloads()); false
  // once closed.
  bool TakesOffloads() const override;

  // Waits until every list SendPacketList took is in the ring (or the writer closed).
  void flush() { _thread.flush(); }
  void close();

 private:
  runtime::Error writeOne(std::span<const std::byte> packet);        // _mu held
  // `tails`: each packet's shared bytes behind its span (PacketBuffer::sharedTail), or
  // empty when no packet has any; a packet with a tail carries facts.
  runtime::Error writeMerged(std::span<const std::span<const std::byte>> packets,
                             std::span<const netstack::PacketOffload> facts,
                             std::span<const std::span<const netstack::SharedBytes>> tails = {});  // _mu held
  runtime::Error writeCut(std::span<const std::byte> packet, const netstack::PacketOffload& facts);  // _mu held

  mutable std::mutex _mu;
  std::shared_ptr<platform::wintun::Session> _session;  // under _mu
  bool _closed = false;                                 // under _mu
  // Reused from batch to batch (under _mu): the batch's packets, the merged segments' bytes
  // and what goes to the device.
  std::vector<std::span<const std::byte>> _packets;
  std::vector<netstack::PacketOffload> _facts;
  std::vector<std::span<const netstack::SharedBytes>> _tails;
  std::vector<std::span<const std::byte>> _tailParts;
  std::vector<netstack::LargeSegmentRun> _runs;
  std::vector<netstack::PacketBuffer> _pieces;
  std::vector<std::byte> _merged;
  std::vector<platform::wintun::OutboundPacket> _outbound;
  // Last: it writes through the members above, so it ends before they go.
  WriteThread _thread;
};

}  // namespace korvel::core::pump
