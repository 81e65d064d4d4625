#pragma once

// Raw DNS messages in RFC 1035 wire form. Nothing beyond the 12-byte header and the one
// question is decoded: these helpers read the question name of a standard query, digest a
// question so that a reply can be matched to its query, form the SERVFAIL reply to a query
// and read a reply's response code.
//
//   auto name = dnsQueryName(query);              // "printer.corp", lower-cased
//   auto key = dnsQuestionDigest(query, false);   // equals the digest of its reply with true
//   auto reply = localDNSServfail(query);         // header and question, rcode 2

#include "lib/crypto/sha256.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvel::core::dnswire {

inline constexpr std::size_t kDnsHeaderBytes = 12;
// The canonical question form never outgrows this buffer.
inline constexpr std::size_t kDnsCanonicalQuestionBytes = 1040;
// Pointers followed at most while a question name is digested.
inline constexpr int kDnsMaxPointers = 16;

inline constexpr std::uint8_t kDnsRcodeServfail = 2;
inline constexpr std::uint8_t kDnsNoRcode = 255;

using DnsMessage = std::span<const std::byte>;

// The lower-cased question name of a standard query (QR clear, opcode 0, QDCOUNT 1), with
// no compression pointer; the root name gives "". Only ASCII letters change case. A label
// holding a dot byte is refused, since the dotted name would stand for another name.
std::optional<std::string> dnsQueryName(DnsMessage message);

// SHA-256 over the canonical question: 0x00 0x01, the name's labels (length bytes
// included, ASCII letters lower-cased, pointers followed), QTYPE and QCLASS. `response`
// says whether the message must be a reply (QR set) or a query.
std::optional<crypto::Sha256Digest> dnsQuestionDigest(DnsMessage message, bool response);

// The SERVFAIL reply to a query: its header and first question, flags set to a reply with
// recursion available and the query's RD bit, record counts other than QDCOUNT zeroed.
// None when the query ends before its question does.
std::optional<std::vector<std::byte>> localDNSServfail(DnsMessage query);

// The response code (low four bits of byte 3); kDnsNoRcode for fewer than four bytes.
std::uint8_t dnsRcode(DnsMessage reply);

}  // namespace korvel::core::dnswire
