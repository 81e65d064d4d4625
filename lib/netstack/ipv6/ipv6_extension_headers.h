#pragma once

#include "lib/netstack/buffer/byte_view.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace korvel::netstack {

// An IPv6 fragment header (RFC 8200 4.5).
struct Ipv6FragmentHeader {
  std::size_t headerOffset = 0;  // where the fragment header starts in the packet
  std::uint8_t nextHeader = 0;   // the header that starts the fragmentable part
  std::uint16_t fragmentOffset = 0;  // bytes
  bool moreFragments = false;
  std::uint32_t identification = 0;
};

// Where the extension header chain of one packet leads.
struct Ipv6HeaderChain {
  std::uint8_t protocol = 0;       // the upper-layer protocol (or the fragment's next header)
  std::size_t transportOffset = 0; // where its header starts
  // Set when the chain reached a fragment header: what follows it is fragment data.
  std::optional<Ipv6FragmentHeader> fragment;
};

// Walks the extension headers of `packet` from `offset`, starting with `nextHeader`
// (hop-by-hop options only where `hopByHopAllowed`, i.e. right after the fixed header;
// destination options and routing headers skipped; the walk stops at a fragment header or
// at the first upper-layer protocol). Malformed or unacceptable chains give nothing:
// truncated headers, a routing header with segments left (the stack forwards nothing), an
// option whose type asks to discard the packet when unrecognised, no next header (59).
std::optional<Ipv6HeaderChain> walkIpv6Headers(ByteView packet, std::size_t offset, std::uint8_t nextHeader,
                                               bool hopByHopAllowed);

}  // namespace korvel::netstack
