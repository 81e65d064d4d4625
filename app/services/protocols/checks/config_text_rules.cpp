// The numbered text rules every configuration check shares:
//   R1 blank, R2 integer text, R3 IP literal, R4 host, R5 endpoint, R6 network, R7 interface
//   address list, R8 WireGuard key, (R9 base64 artefact: decodeBase64ToString), R10 non-blank
//   string value, R11 host value, R12 unsigned, R13 number or range, R14 strict key shape,
//   R15 custom first packet, R16 port value, R17 UUID, R18 UUID value, R19 flexible base64,
//   R20 credential separator, R21 link authority.

#include <algorithm>
#include <charconv>

#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/crypto/base64.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"
#include "lib/text/utf8.h"

namespace korvel::app {
namespace {

using IpAddress = toolkit::io::net::IpAddress;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isAlnum(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool allDigits(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), isDigit); }

// A DNS label: a letter or digit, up to 61 letters, digits or hyphens, and a letter or digit
// at the end; 1 to 63 characters.
bool isDnsLabel(std::string_view label) {
  if (label.empty() || label.size() > 63 || !isAlnum(label.front()) || !isAlnum(label.back())) return false;
  return std::all_of(label.begin(), label.end(), [](char c) { return isAlnum(c) || c == '-'; });
}

bool isPortNumber(std::string_view text) {
  const std::optional<std::int64_t> port = VPNProtocolFactory::_parseInteger(text);
  return port && *port >= 1 && *port <= 65535;
}

}  // namespace

bool VPNProtocolFactory::_isBlank(MaybeText text) { return !text || text::trimUnicodeSpace(*text).empty(); }

std::optional<std::int64_t> VPNProtocolFactory::_parseInteger(std::string_view text) { return text::integerText(text); }

std::optional<IpAddress> VPNProtocolFactory::_parseIpLiteral(std::string_view text) { return IpAddress::parse(text); }

bool VPNProtocolFactory::_isValidHost(MaybeText text) {
  if (_isBlank(text)) return false;
  std::string_view host = text::trimUnicodeSpace(*text);
  if (_parseIpLiteral(host)) return true;
  if (host.ends_with('.')) host.remove_suffix(1);
  if (host.empty() || host.size() > 253) return false;
  for (std::size_t start = 0;;) {
    const std::size_t dot = host.find('.', start);
    if (!isDnsLabel(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start))) {
      return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

bool VPNProtocolFactory::_isValidEndpoint(MaybeText text) {
  if (_isBlank(text)) return false;
  const std::string_view endpoint = text::trimUnicodeSpace(*text);
  std::string_view host;
  std::string_view port;
  if (endpoint.starts_with('[')) {
    const std::size_t close = endpoint.find(']');
    if (close == std::string_view::npos || close < 2 || endpoint.size() - close - 1 < 2 || endpoint[close + 1] != ':') {
      return false;
    }
    host = endpoint.substr(1, close - 1);
    const std::optional<IpAddress> literal = _parseIpLiteral(host);
    if (!literal || literal->isV4()) return false;
    port = endpoint.substr(close + 2);
  } else {
    const std::size_t colon = endpoint.rfind(':');
    if (colon == std::string_view::npos || colon < 1 || colon == endpoint.size() - 1) return false;
    host = endpoint.substr(0, colon);
    if (host.find(':') != std::string_view::npos) return false;
    port = endpoint.substr(colon + 1);
  }
  return _isValidHost(host) && isPortNumber(port);
}

bool VPNProtocolFactory::_isValidNetwork(std::string_view text) {
  const std::size_t slash = text.rfind('/');
  if (slash == std::string_view::npos || slash < 1 || slash == text.size() - 1) return false;
  const std::optional<IpAddress> address = _parseIpLiteral(text.substr(0, slash));
  const std::optional<std::int64_t> prefix = _parseInteger(text.substr(slash + 1));
  if (!address || !prefix) return false;
  return *prefix >= 0 && *prefix <= (address->isV4() ? 32 : 128);
}

bool VPNProtocolFactory::_isValidInterfaceAddressList(MaybeText text) {
  if (_isBlank(text)) return false;
  const std::string_view list = *text;
  for (std::size_t start = 0;;) {
    const std::size_t comma = list.find(',', start);
    const std::string_view item =
        text::trimUnicodeSpace(list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (!_parseIpLiteral(item) && !_isValidNetwork(item)) return false;
    if (comma == std::string_view::npos) return true;
    start = comma + 1;
  }
}

bool VPNProtocolFactory::_isValidWireGuardKey(MaybeText text) {
  if (_isBlank(text)) return false;
  const std::optional<crypto::Bytes> key = crypto::base64DecodeEitherAlphabet(text::trimUnicodeSpace(*text));
  return key && key->size() == 32;
}

bool VPNProtocolFactory::_isNonBlankString(const json::Json* value) {
  return value && value->is_string() && !text::trimUnicodeSpace(value->get_ref<const std::string&>()).empty();
}

bool VPNProtocolFactory::_isValidHostValue(const json::Json* value) {
  return value && value->is_string() && _isValidHost(value->get_ref<const std::string&>());
}

std::optional<std::uint64_t> VPNProtocolFactory::_parseUnsigned(std::string_view text, std::uint64_t max) {
  const std::string_view digits = text::trimUnicodeSpace(text);
  if (!allDigits(digits)) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || value > max) return std::nullopt;
  return value;
}

std::optional<VPNProtocolFactory::NumberRange> VPNProtocolFactory::_parseHeaderRange(std::string_view text) {
  constexpr std::uint64_t kMax = 4294967295ULL;
  const std::string_view range = text::trimUnicodeSpace(text);
  const std::size_t dash = range.find('-');
  if (dash == std::string_view::npos) {
    const std::optional<std::uint64_t> single = _parseUnsigned(range, kMax);
    if (!single) return std::nullopt;
    return NumberRange{*single, *single};
  }
  // Two numbers of digits only, blanks allowed around the dash but nowhere else.
  const std::string_view left = text::trimUnicodeSpaceEnd(range.substr(0, dash));
  const std::string_view right = text::trimUnicodeSpaceStart(range.substr(dash + 1));
  if (!allDigits(left) || !allDigits(right)) return std::nullopt;
  const std::optional<std::uint64_t> start = _parseUnsigned(left, kMax);
  const std::optional<std::uint64_t> end = _parseUnsigned(right, kMax);
  if (!start || !end || *start > *end) return std::nullopt;
  return NumberRange{*start, *end};
}

bool VPNProtocolFactory::_isWireGuardKey(std::string_view text) {
  const std::string_view key = text::trimUnicodeSpace(text);
  if (key.size() != 44 || key[43] != '=') return false;
  const auto standard = [](char c) { return isAlnum(c) || c == '+' || c == '/'; };
  if (!std::all_of(key.begin(), key.begin() + 42, standard)) return false;
  if (std::string_view("AEIMQUYcgkosw048").find(key[42]) == std::string_view::npos) return false;
  const std::optional<crypto::Bytes> bytes = crypto::base64Decode(key);
  return bytes && bytes->size() == 32;
}

bool VPNProtocolFactory::_isValidCpsPacket(std::string_view text) {
  const std::string_view packet = text::trimUnicodeSpace(text);
  if (packet.empty()) return false;
  const auto validTag = [](std::string_view body) {
    if (body == "t") return true;
    if (body.starts_with("b 0x")) {
      const std::string_view hex = body.substr(4);
      return !hex.empty() && std::all_of(hex.begin(), hex.end(), isHexDigit);
    }
    for (std::string_view name : {"r ", "rc ", "rd "}) {
      if (body.starts_with(name)) {
        const std::string_view digits = body.substr(name.size());
        return allDigits(digits) && digits.size() <= 4;
      }
    }
    return false;
  };
  bool anyTag = false;
  std::size_t at = 0;
  while (at < packet.size()) {
    const std::size_t open = packet.find('<', at);
    const std::size_t close = open == std::string_view::npos ? std::string_view::npos : packet.find('>', open + 1);
    // Between tags, and after the last one, only white space.
    const std::size_t gapEnd = close == std::string_view::npos ? packet.size() : open;
    if (!text::trimUnicodeSpace(packet.substr(at, gapEnd - at)).empty()) return false;
    if (close == std::string_view::npos) break;
    if (!validTag(packet.substr(open + 1, close - open - 1))) return false;
    anyTag = true;
    at = close + 1;
  }
  return anyTag;
}

bool VPNProtocolFactory::_validPortValue(const json::Json* value) {
  if (!value) return false;
  if (value->is_number_integer()) {
    return isPortNumber(value->is_number_unsigned() ? std::to_string(value->get<std::uint64_t>())
                                                    : std::to_string(value->get<std::int64_t>()));
  }
  return value->is_string() && isPortNumber(value->get_ref<const std::string&>());
}

bool VPNProtocolFactory::_isValidUuid(std::string_view text) {
  const std::string_view uuid = text::trimUnicodeSpace(text);
  const auto hex = [](std::string_view part) { return std::all_of(part.begin(), part.end(), isHexDigit); };
  if (uuid.size() == 32) return hex(uuid);
  if (uuid.size() != 36) return false;
  for (std::size_t dash : {8u, 13u, 18u, 23u}) {
    if (uuid[dash] != '-') return false;
  }
  return hex(uuid.substr(0, 8)) && hex(uuid.substr(9, 4)) && hex(uuid.substr(14, 4)) && hex(uuid.substr(19, 4)) &&
         hex(uuid.substr(24, 12));
}

bool VPNProtocolFactory::_isValidUuidValue(const json::Json* value) {
  return value && value->is_string() && _isValidUuid(value->get_ref<const std::string&>());
}

std::optional<std::string> VPNProtocolFactory::_decodeFlexibleBase64(std::string_view text) {
  const std::optional<crypto::Bytes> bytes = crypto::base64DecodeNormalized(text::trimUnicodeSpace(text));
  if (!bytes) return std::nullopt;
  std::string decoded = crypto::toString(*bytes);
  if (!text::isValidUtf8(decoded)) return std::nullopt;
  return decoded;
}

bool VPNProtocolFactory::_hasCredentialSeparator(std::string_view text) {
  const std::size_t colon = text.find(':');
  return colon != std::string_view::npos && colon >= 1 && colon != text.size() - 1;
}

bool VPNProtocolFactory::_hasProxyUriAuthority(const text::Url& link) {
  const std::optional<int> port = link.port();
  return !_isBlank(link.userInfo().value_or("")) && _isValidHost(link.bareHost()) && port && *port >= 1 &&
         *port <= 65535;
}

}  // namespace korvel::app
