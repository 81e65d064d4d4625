// TrustTunnel client configurations, from a TOML text or a "tt://" deep link: usable when
// they give a host name, addresses, a user name and a password. The kind does not run on
// this platform; the check decides whether a service counts as configured for it.

#include <map>
#include <vector>

#include "app/services/protocols/checks/wireguard_text.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/crypto/base64.h"
#include "lib/text/trim.h"
#include "lib/text/utf8.h"

namespace korvel::app {
namespace {

std::optional<TrustTunnelClientConfig> complete(TrustTunnelClientConfig config) {
  if (VPNProtocolFactory::_isBlank(config.hostname) || VPNProtocolFactory::_isBlank(config.username) ||
      VPNProtocolFactory::_isBlank(config.password) || config.addresses.empty()) {
    return std::nullopt;
  }
  return config;
}

// The texts between pairs of double quotes, the empty ones left out.
std::vector<std::string> quotedItems(std::string_view list) {
  std::vector<std::string> items;
  for (std::size_t at = 0;;) {
    const std::size_t open = list.find('"', at);
    if (open == std::string_view::npos) return items;
    const std::size_t close = list.find('"', open + 1);
    if (close == std::string_view::npos) return items;
    if (close > open + 1) items.emplace_back(list.substr(open + 1, close - open - 1));
    at = close + 1;
  }
}

}  // namespace

std::optional<TrustTunnelClientConfig> VPNProtocolFactory::trustTunnelConfigFromRaw(MaybeText text) {
  if (_isBlank(text)) return std::nullopt;
  const std::string_view raw = text::trimUnicodeSpace(*text);
  return raw.starts_with("tt://") ? _parseTrustTunnelDeepLink(raw) : _parseTrustTunnelToml(raw);
}

std::optional<TrustTunnelClientConfig> VPNProtocolFactory::_parseTrustTunnelToml(std::string_view text) {
  if (text.find('=') == std::string_view::npos) return std::nullopt;
  std::map<std::string, std::string> values;
  std::map<std::string, std::vector<std::string>> lists;
  bool inMultiline = false;
  wireguard_text::forEachLine(text, [&](std::string_view raw) {
    const std::string_view line = text::trimUnicodeSpace(raw);
    if (inMultiline) {
      if (line.ends_with("\"\"\"")) inMultiline = false;
      return;
    }
    if (line.empty() || line.front() == '#') return;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) return;
    const std::string key(text::trimUnicodeSpace(line.substr(0, eq)));
    const std::string_view value = text::trimUnicodeSpace(line.substr(eq + 1));
    if (value.starts_with("\"\"\"")) {
      inMultiline = !(value.size() > 3 && value.ends_with("\"\"\""));
      return;
    }
    if (value.starts_with('[')) {
      std::string_view items = value.substr(1);
      if (items.ends_with(']')) items.remove_suffix(1);
      lists[key] = quotedItems(items);
      return;
    }
    if (value.starts_with('"')) {
      const std::size_t close = value.find('"', 1);
      if (close != std::string_view::npos) values[key] = std::string(value.substr(1, close - 1));
      return;
    }
    values[key] = std::string(value);
  });
  TrustTunnelClientConfig config;
  config.hostname = values["hostname"];
  config.addresses = lists["addresses"];
  config.username = values["username"];
  config.password = values["password"];
  return complete(std::move(config));
}

std::optional<std::pair<std::uint64_t, std::size_t>> VPNProtocolFactory::_readTrustTunnelVarInt(
    const crypto::Bytes& bytes, std::size_t position) {
  if (position >= bytes.size()) return std::nullopt;
  const std::uint8_t first = bytes[position];
  const std::size_t size = std::size_t{1} << (first >> 6);
  if (bytes.size() - position < size) return std::nullopt;
  std::uint64_t value = first & 0x3F;
  for (std::size_t i = 1; i < size; ++i) value = (value << 8) | bytes[position + i];
  return std::make_pair(value, position + size);
}

std::optional<TrustTunnelClientConfig> VPNProtocolFactory::_parseTrustTunnelDeepLink(std::string_view text) {
  const std::string_view payload = text.starts_with("tt://?") ? text.substr(6) : text.substr(5);
  if (payload.empty()) return std::nullopt;
  const std::optional<crypto::Bytes> bytes = crypto::base64DecodeNormalized(payload);
  if (!bytes) return std::nullopt;
  TrustTunnelClientConfig config;
  std::size_t at = 0;
  while (at < bytes->size()) {
    const auto tag = _readTrustTunnelVarInt(*bytes, at);
    if (!tag) return std::nullopt;
    const auto length = _readTrustTunnelVarInt(*bytes, tag->second);
    if (!length || length->first > bytes->size() - length->second) return std::nullopt;
    const std::string value = text::validUtf8(
        std::string_view(reinterpret_cast<const char*>(bytes->data()) + length->second, length->first));
    switch (tag->first) {
      case 1: config.hostname = value; break;
      case 2: if (!value.empty()) config.addresses.push_back(value); break;
      case 5: config.username = value; break;
      case 6: config.password = value; break;
      default: break;
    }
    at = length->second + length->first;
  }
  return complete(std::move(config));
}

}  // namespace korvel::app
