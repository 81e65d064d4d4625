#include "native/draxo/dnswire/dns_answer.h"

#include "lib/text/ascii_case.h"

namespace korvel::core::dnswire {
namespace {

std::uint16_t readU16(std::span<const std::byte> b, std::size_t at) {
  return static_cast<std::uint16_t>((std::to_integer<unsigned>(b[at]) << 8) | std::to_integer<unsigned>(b[at + 1]));
}

void putU16(std::vector<std::byte>& out, std::uint16_t v) {
  out.push_back(static_cast<std::byte>(v >> 8));
  out.push_back(static_cast<std::byte>(v & 0xff));
}

std::vector<std::byte> header(std::span<const std::byte> query, std::size_t questionEnd, std::uint16_t answers) {
  std::vector<std::byte> out(query.begin(), query.begin() + static_cast<std::ptrdiff_t>(questionEnd));
  out[2] = std::byte{0x81};
  out[3] = std::byte{0x80};
  out[6] = static_cast<std::byte>(answers >> 8);
  out[7] = static_cast<std::byte>(answers & 0xff);
  for (std::size_t i = 8; i < 12; ++i) out[i] = std::byte{0};
  return out;
}

}  // namespace

runtime::Result<DnsQuestion> dnsQuestionOf(std::span<const std::byte> query) {
  const auto invalidQuery = runtime::Error::make(runtime::ErrorKind::invalidArgument, "invalid DNS query");
  if (query.size() < kDnsMinQueryBytes || query.size() > kDnsMaxQueryBytes) return invalidQuery;
  if (readU16(query, 4) != 1 || (std::to_integer<unsigned>(query[2]) & 0x80) != 0) return invalidQuery;
  DnsQuestion question;
  std::size_t at = kDnsHeaderBytes;
  for (;;) {
    if (at >= query.size()) return runtime::Error::make(runtime::ErrorKind::unexpectedEnd);
    const std::size_t length = std::to_integer<std::size_t>(query[at]);
    if (length == 0) {
      ++at;
      break;
    }
    if (length >= 64 || at + 1 + length > query.size()) {
      return runtime::Error::make(runtime::ErrorKind::invalidArgument, "invalid DNS name");
    }
    if (!question.name.empty()) question.name += '.';
    for (std::size_t i = 0; i < length; ++i) {
      question.name += text::asciiLower(static_cast<char>(query[at + 1 + i]));
    }
    at += 1 + length;
    if (at - kDnsHeaderBytes + 1 > kDnsMaxNameWireBytes) {
      return runtime::Error::make(runtime::ErrorKind::invalidArgument, "DNS name too long");
    }
  }
  if (query.size() - at < 4) return runtime::Error::make(runtime::ErrorKind::unexpectedEnd);
  question.type = readU16(query, at);
  question.klass = readU16(query, at + 2);
  question.end = at + 4;
  return question;
}

std::vector<std::byte> dnsEmptyAnswer(std::span<const std::byte> query, std::size_t questionEnd) {
  return header(query, questionEnd, 0);
}

std::vector<std::byte> dnsAddressAnswer(std::span<const std::byte> query, std::size_t questionEnd,
                                        std::uint16_t type, std::span<const std::byte> address) {
  std::vector<std::byte> out = header(query, questionEnd, 1);
  out.push_back(std::byte{0xC0});
  out.push_back(std::byte{0x0C});
  putU16(out, type);
  putU16(out, kDnsClassIN);
  for (int i = 0; i < 4; ++i) out.push_back(std::byte{0});
  putU16(out, static_cast<std::uint16_t>(address.size()));
  out.insert(out.end(), address.begin(), address.end());
  return out;
}

}  // namespace korvel::core::dnswire
