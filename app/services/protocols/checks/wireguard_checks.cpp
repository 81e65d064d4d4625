// WireGuard profiles: the check, the address rewrite for the tunnel service, and the
// decoding of base64 artefacts into configuration text.

#include "app/services/protocols/checks/wireguard_text.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/utf8.h"

namespace korvel::app {
namespace {

using wireguard_text::KeyMap;

MaybeText valueOf(const KeyMap& map, const char* key) {
  const auto it = map.find(key);
  return it == map.end() ? MaybeText() : MaybeText(it->second);
}

bool validPeer(const KeyMap& peer) {
  if (!VPNProtocolFactory::_isValidWireGuardKey(valueOf(peer, "publickey"))) return false;
  const MaybeText allowed = valueOf(peer, "allowedips");
  if (VPNProtocolFactory::_isBlank(allowed)) return false;
  for (std::string_view item : wireguard_text::commaItems(*allowed)) {
    if (!VPNProtocolFactory::_isValidNetwork(item)) return false;
  }
  if (!VPNProtocolFactory::_isValidEndpoint(valueOf(peer, "endpoint"))) return false;
  const MaybeText preshared = valueOf(peer, "presharedkey");
  return !preshared || VPNProtocolFactory::_isValidWireGuardKey(preshared);
}

// The keys whose values the wg-quick family runs as commands around bringing the tunnel up
// and down. A profile with any of them, in any section, is refused: a service's profile must
// never run a command on this machine or on the machine of whoever it is exported to.
bool holdsHookCommand(const wireguard_text::Profile& profile) {
  for (const std::string& key : profile.everyKey) {
    if (key == "preup" || key == "postup" || key == "predown" || key == "postdown") return true;
  }
  return false;
}

// A line that ends with a line terminator other than the line feed it was cut at (a
// carriage return, U+2028 or U+2029) matches neither rewrite pattern.
bool holdsLineTerminator(std::string_view text) {
  return text.find('\r') != std::string_view::npos || text.find("\xE2\x80\xA8") != std::string_view::npos ||
         text.find("\xE2\x80\xA9") != std::string_view::npos;
}

// "<blanks>Key<blanks>=<blanks>" with the key in any letter case: the prefix and the value.
std::optional<std::pair<std::string_view, std::string_view>> keyLine(std::string_view line, std::string_view key) {
  const std::string_view afterLead = text::trimUnicodeSpaceStart(line);
  if (afterLead.size() < key.size() || !text::equalsIgnoringAsciiCase(afterLead.substr(0, key.size()), key)) {
    return std::nullopt;
  }
  const std::string_view afterKey = text::trimUnicodeSpaceStart(afterLead.substr(key.size()));
  if (!afterKey.starts_with('=')) return std::nullopt;
  const std::string_view value = text::trimUnicodeSpaceStart(afterKey.substr(1));
  if (holdsLineTerminator(value)) return std::nullopt;
  return std::make_pair(line.substr(0, line.size() - value.size()), value);
}

}  // namespace

bool VPNProtocolFactory::wireGuardProfileRunsCommands(std::string_view text) {
  return holdsHookCommand(wireguard_text::read(text, false));
}

bool VPNProtocolFactory::isValidWireGuardConfig(MaybeText text) {
  if (_isBlank(text)) return false;
  const wireguard_text::Profile profile = wireguard_text::read(*text, false);
  if (holdsHookCommand(profile)) return false;
  if (!_isValidWireGuardKey(valueOf(profile.interface, "privatekey"))) return false;
  if (!_isValidInterfaceAddressList(valueOf(profile.interface, "address"))) return false;
  const MaybeText publicKey = valueOf(profile.interface, "publickey");
  if (publicKey && !_isValidWireGuardKey(publicKey)) return false;
  if (profile.peers.empty()) return false;
  for (const KeyMap& peer : profile.peers) {
    if (!validPeer(peer)) return false;
  }
  return true;
}

std::string VPNProtocolFactory::normalizeWireGuardAddresses(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  std::string section;
  bool first = true;
  wireguard_text::forEachLine(text, [&](std::string_view line) {
    if (!first) out.push_back('\n');
    first = false;
    const std::string_view trimmed = text::trimUnicodeSpace(line);
    if (trimmed.starts_with('[')) {
      section = text::asciiLower(trimmed);
      out.append(line);
      return;
    }
    if (section == "[interface]") {
      if (const auto match = keyLine(line, "Address")) {
        std::vector<std::string> items;
        bool changed = false;
        for (std::string_view item : wireguard_text::commaItems(match->second)) {
          std::string rewritten(item);
          if (const auto literal = _parseIpLiteral(item)) {
            rewritten += literal->isV4() ? "/32" : "/128";
            changed = true;
          }
          items.push_back(std::move(rewritten));
        }
        if (changed) {
          out.append(match->first);
          for (std::size_t i = 0; i < items.size(); ++i) out.append(i == 0 ? "" : ", ").append(items[i]);
          return;
        }
      }
    } else if (section == "[peer]") {
      if (const auto match = keyLine(line, "AllowedIPs")) {
        bool anyIpv6 = false;
        for (std::string_view item : wireguard_text::commaItems(match->second)) anyIpv6 |= item.find(':') != std::string_view::npos;
        if (!anyIpv6) {
          out.append(line).append(", ::/0");
          return;
        }
      }
    }
    out.append(line);
  });
  return out;
}

std::optional<std::string> VPNProtocolFactory::decodeBase64ToString(MaybeText text) {
  if (_isBlank(text)) return std::nullopt;
  const std::optional<crypto::Bytes> bytes = decodeArtifactBase64(*text);
  if (!bytes) return std::nullopt;
  const std::string_view decoded(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!text::isValidUtf8(decoded)) return std::nullopt;
  return std::string(text::trimUnicodeSpace(decoded));
}

}  // namespace korvel::app
