#pragma once

#include "lib/netstack/buffer/packet_buffer.h"
#include "lib/netstack/buffer/packet_offload.h"
#include "lib/netstack/ip/protocol_numbers.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace korvel::netstack {

// Segmentation and checksum offload at the link: what a link does with large segments and
// open checksums (PacketOffload) when the side across it does not, and how consecutive
// segments of one flow become one large segment for a side that does.
//
// Packets are whole IP packets. Only TCP or UDP right after the IP header qualifies (IPv4
// options allowed, no IPv6 extension headers, no fragments); anything else is refused.

// Where the transport header of a packet begins, and its protocol (TCP or UDP only).
struct TransportAt {
  std::size_t offset = 0;
  std::uint8_t protocol = 0;
};
std::optional<TransportAt> locateTransport(std::span<const std::byte> packet);

// A TCP segment that only acknowledges: ACK set, no SYN, FIN or RST, and no payload.
bool isBareAcknowledgment(std::span<const std::byte> packet);

// Completes an open transport checksum in place (sums from checksumStart to the end);
// false, the packet untouched, when the facts do not fit it. A UDP sum of 0 is sent as
// 0xffff.
bool completeChecksum(std::span<std::byte> packet, const PacketOffload& offload);

// Cuts a large segment into packets of at most gsoSize transport payload bytes each, with
// whole checksums and their own lengths, appended to `out`: TCP pieces carry successive
// sequence numbers (FIN and PSH on the last piece only, CWR on the first only), IPv4
// pieces successive identifications; UDP pieces are datagrams of their own. A packet
// without segmentation is appended whole (its checksum completed when open). False, and
// nothing appended, when the facts do not fit the packet.
bool segmentLarge(std::span<const std::byte> packet, const PacketOffload& offload, std::vector<PacketBuffer>& out);

// A run of consecutive TCP segments that go out as one large segment: `count` packets
// from `first`, `size` bytes once merged, and the facts of the merged segment.
struct LargeSegmentRun {
  std::size_t first = 0;
  std::size_t count = 1;
  std::size_t size = 0;
  PacketOffload offload;
};

// Groups a sequence of outbound packets into runs (each packet in exactly one, in order).
// A run of more than one packet is data segments of one flow back to back: in sequence,
// with the same acknowledgment, window, IP and TCP header bytes but lengths, the same
// flags with ACK and without FIN, SYN, RST, URG or CWR (PSH on the last only), each payload as large as the first (the last may be smaller),
// at most `maxSize` bytes merged. Its facts: TCP segmentation with gsoSize = the first
// payload, checksum open. Every other packet is a run of one with plain facts.
std::vector<LargeSegmentRun> planLargeSegments(std::span<const std::span<const std::byte>> packets,
                                               std::size_t maxSize = kMaxIpPacket);

// Writes a run's merged segment into `out` (run.size bytes): the first packet's headers
// with the merged lengths (and IPv4 header checksum), the last one's PSH, every payload in
// order, and the TCP checksum left open (the pseudo-header's sum). A run of one is copied.
void writeLargeSegment(const LargeSegmentRun& run, std::span<const std::span<const std::byte>> packets,
                       std::span<std::byte> out);

// The same over packet buffers: each run of `packets` becomes one packet carrying its
// facts (PacketBuffer::offload); a packet that carries facts already is left alone.
// Answers how many packets were merged away.
std::size_t mergeLargeSegments(std::vector<PacketBuffer>& packets, std::size_t maxSize = kMaxIpPacket);

}  // namespace korvel::netstack
