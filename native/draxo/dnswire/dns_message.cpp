#include "native/draxo/dnswire/dns_message.h"

#include "lib/text/ascii_case.h"
#include "lib/text/dns_name.h"

#include <array>

namespace korvel::core::dnswire {
namespace {

constexpr std::uint8_t kFlagQr = 0x80;
constexpr std::uint8_t kFlagOpcode = 0x78;
constexpr std::uint8_t kFlagRd = 0x01;
constexpr std::uint8_t kFlagRa = 0x80;
constexpr std::uint8_t kPointerBits = 0xC0;
constexpr std::size_t kQuestionTail = 4;  // QTYPE and QCLASS
// Label bytes (length bytes included) a digested name may have counted before each step.
constexpr std::size_t kMaxCountedNameBytes = 254;

std::uint8_t at(DnsMessage m, std::size_t i) { return std::to_integer<std::uint8_t>(m[i]); }

std::uint16_t be16(DnsMessage m, std::size_t i) {
  return static_cast<std::uint16_t>((at(m, i) << 8) | at(m, i + 1));
}

// A message of one question with the wanted QR bit and the standard opcode.
bool standardSingleQuestion(DnsMessage m, bool response) {
  if (m.size() < kDnsHeaderBytes) return false;
  const std::uint8_t flags = at(m, 2);
  if (((flags & kFlagQr) != 0) != response) return false;
  if ((flags & kFlagOpcode) != 0) return false;
  return be16(m, 4) == 1;
}

}  // namespace

std::optional<std::string> dnsQueryName(DnsMessage message) {
  if (!standardSingleQuestion(message, false)) return std::nullopt;
  std::string name;
  std::size_t pos = kDnsHeaderBytes;
  while (pos < message.size()) {
    const std::size_t length = at(message, pos);
    if (length == 0) {
      if (message.size() - (pos + 1) < kQuestionTail) return std::nullopt;
      return name;
    }
    if (length > text::kMaxDnsLabelBytes) return std::nullopt;  // pointers included
    if (length > message.size() - (pos + 1)) return std::nullopt;
    if (name.size() + length > text::kMaxDnsNameBytes) return std::nullopt;
    if (!name.empty()) name.push_back('.');
    for (std::size_t i = pos + 1; i <= pos + length; ++i) {
      const char c = static_cast<char>(at(message, i));
      if (c == '.') return std::nullopt;
      name.push_back(text::asciiLower(c));
    }
    pos += length + 1;
  }
  return std::nullopt;
}

std::optional<crypto::Sha256Digest> dnsQuestionDigest(DnsMessage message, bool response) {
  if (!standardSingleQuestion(message, response)) return std::nullopt;
  std::array<std::uint8_t, kDnsCanonicalQuestionBytes> form{};
  std::size_t formSize = 0;
  form[formSize++] = 0x00;
  form[formSize++] = 0x01;

  std::size_t pos = kDnsHeaderBytes;
  std::size_t counted = 0;
  std::size_t nameEnd = 0;  // set by the first pointer, else after the zero byte
  int pointers = 0;
  for (;;) {
    if (pos >= message.size() || counted > kMaxCountedNameBytes) return std::nullopt;
    const std::uint8_t length = at(message, pos);
    if (length <= text::kMaxDnsLabelBytes) {
      if (length > message.size() - (pos + 1)) return std::nullopt;
      form[formSize++] = length;
      for (std::size_t i = pos + 1; i <= pos + length; ++i) {
        form[formSize++] = static_cast<std::uint8_t>(text::asciiLower(static_cast<char>(at(message, i))));
      }
      counted += std::size_t{length} + 1;
      pos += std::size_t{length} + 1;
      if (length == 0) {
        if (nameEnd == 0) nameEnd = pos;
        break;
      }
      continue;
    }
    if ((length & kPointerBits) != kPointerBits) return std::nullopt;  // 64 to 191
    if (pos + 1 >= message.size()) return std::nullopt;
    const std::size_t target = static_cast<std::size_t>(be16(message, pos) & 0x3FFF);
    if (target >= pos) return std::nullopt;  // only backwards, so every walk ends
    if (++pointers > kDnsMaxPointers) return std::nullopt;
    if (nameEnd == 0) nameEnd = pos + 2;
    pos = target;
  }
  if (message.size() - nameEnd < kQuestionTail) return std::nullopt;  // nameEnd <= size
  for (std::size_t i = nameEnd; i < nameEnd + kQuestionTail; ++i) form[formSize++] = at(message, i);

  crypto::Sha256 hasher;
  hasher.update(crypto::ByteView(form.data(), formSize));
  return hasher.finish();
}

std::optional<std::vector<std::byte>> localDNSServfail(DnsMessage query) {
  std::size_t pos = kDnsHeaderBytes;
  while (pos < query.size() && at(query, pos) != 0) pos += std::size_t{at(query, pos)} + 1;
  if (pos >= query.size()) return std::nullopt;  // no end of the name inside the query
  const std::size_t end = pos + 1 + kQuestionTail;
  if (end > query.size()) return std::nullopt;

  std::vector<std::byte> reply(query.begin(), query.begin() + static_cast<std::ptrdiff_t>(end));
  reply[2] = std::byte{static_cast<std::uint8_t>(kFlagQr | (at(query, 2) & kFlagRd))};
  reply[3] = std::byte{static_cast<std::uint8_t>(kFlagRa | kDnsRcodeServfail)};
  for (std::size_t i = 6; i < kDnsHeaderBytes; ++i) reply[i] = std::byte{0};
  return reply;
}

std::uint8_t dnsRcode(DnsMessage reply) {
  if (reply.size() < 4) return kDnsNoRcode;
  return static_cast<std::uint8_t>(at(reply, 3) & 0x0F);
}

}  // namespace korvel::core::dnswire
