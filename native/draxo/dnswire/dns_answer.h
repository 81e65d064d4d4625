#pragma once

// Answers the core makes itself to a standard query: an empty answer, or one address
// record. Both keep the query's identifier and its one question and drop everything after
// the question (an extension record included).
//
//   auto q = dnsQuestionOf(query);                              // {"nas.example", 1, 1, 29}
//   auto reply = dnsAddressAnswer(query, q->end, 1, address);   // 198.18.x.y, TTL 0

#include "lib/runtime/result.h"
#include "native/draxo/dnswire/dns_message.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvel::core::dnswire {

inline constexpr std::size_t kDnsMinQueryBytes = 12;
inline constexpr std::size_t kDnsMaxQueryBytes = 4096;
inline constexpr std::size_t kDnsMaxNameWireBytes = 255;
inline constexpr std::uint16_t kDnsTypeA = 1;
inline constexpr std::uint16_t kDnsTypeAAAA = 28;
inline constexpr std::uint16_t kDnsTypeSVCB = 64;
inline constexpr std::uint16_t kDnsTypeHTTPS = 65;
inline constexpr std::uint16_t kDnsClassIN = 1;

struct DnsQuestion {
  std::string name;  // lower case, labels joined by dots; "" for the root
  std::uint16_t type = 0;
  std::uint16_t klass = 0;
  std::size_t end = 0;  // offset just past QTYPE and QCLASS
};

// The one question of a query of 12 to 4096 bytes with QDCOUNT 1 and QR clear. Errors:
// "invalid DNS query" (size, count, a response), "invalid DNS name" (a length byte of 64 or
// more, which also refuses a compression pointer, or a label past the end), "DNS name too
// long" (over 255 bytes on the wire) and an unexpected end (no terminating zero, or no
// type and class).
runtime::Result<DnsQuestion> dnsQuestionOf(std::span<const std::byte> query);

// Flags 0x81 0x80 (a reply, recursion desired and available, no error), no records.
std::vector<std::byte> dnsEmptyAnswer(std::span<const std::byte> query, std::size_t questionEnd);

// The same flags and one answer: the owner a pointer to the question name, the given type,
// class IN, time to live 0 and the address (4 or 16 bytes).
std::vector<std::byte> dnsAddressAnswer(std::span<const std::byte> query, std::size_t questionEnd,
                                        std::uint16_t type, std::span<const std::byte> address);

}  // namespace korvel::core::dnswire
