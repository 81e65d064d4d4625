#pragma once

#include "lib/netstack/buffer/packet_buffer.h"

#include <cstddef>
#include <vector>

namespace korvel::netstack {

// Coalesces the TCP segments of one inbound batch (receive offload): data segments of one
// flow whose sequence numbers follow each other, with the same acknowledgment, window and
// options, flags ACK only (PSH allowed on the last), become one larger segment with valid
// lengths and checksums, so the stack processes one segment instead of many.
//
// Only plain packets qualify: IPv4 without options or fragmentation, IPv6 with TCP right
// after the fixed header, valid checksums. Anything else passes unchanged, and ends the
// coalescing of its flow so that the order within a flow is kept. Merged segments never
// exceed 65535 bytes of IP packet. Answers the batch; `merged` counts the segments that
// were folded into an earlier one.
//
// Every byte of a plain data segment is summed once, here: the segment is marked verified
// or failed (PacketBuffer::transportChecksum), and a merged segment's checksum is made
// from the kept sums of its pieces, so the transport need not sum any of them again.
// Single-packet batches and other segments stay unchecked for the transport to verify.
std::vector<PacketBuffer> coalesceSegments(std::vector<PacketBuffer> batch, std::size_t& merged);

}  // namespace korvel::netstack
