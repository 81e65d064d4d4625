#include "testing/draxo_node/node/icmp_echo.h"

#include <cstdint>

namespace korvel::testing::draxo_node {

namespace {

constexpr std::size_t kEchoHeader = 8;

std::uint16_t onesComplementAdd(std::uint32_t a, std::uint32_t b) {
  std::uint32_t sum = a + b;
  while (sum > 0xffff) sum = (sum & 0xffff) + (sum >> 16);
  return static_cast<std::uint16_t>(sum);
}

}  // namespace

std::optional<crypto::Bytes> echoReply(crypto::ByteView request, bool ipv6) {
  const std::uint8_t requestType = ipv6 ? 128 : 8;
  const std::uint8_t replyType = ipv6 ? 129 : 0;
  if (request.size() < kEchoHeader || request[0] != requestType || request[1] != 0) return std::nullopt;
  crypto::Bytes reply(request.begin(), request.end());
  reply[0] = replyType;
  // Incremental update of the checksum for the first 16-bit word (type and code):
  // new = ~(~old + ~m + m').
  const std::uint16_t oldSum = static_cast<std::uint16_t>((reply[2] << 8) | reply[3]);
  const std::uint16_t oldWord = static_cast<std::uint16_t>(requestType << 8);
  const std::uint16_t newWord = static_cast<std::uint16_t>(replyType << 8);
  std::uint16_t sum = onesComplementAdd(static_cast<std::uint16_t>(~oldSum), static_cast<std::uint16_t>(~oldWord));
  sum = onesComplementAdd(sum, newWord);
  const auto newSum = static_cast<std::uint16_t>(~sum);
  reply[2] = static_cast<std::uint8_t>(newSum >> 8);
  reply[3] = static_cast<std::uint8_t>(newSum & 0xff);
  return reply;
}

}  // namespace korvel::testing::draxo_node
