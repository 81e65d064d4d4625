// The obfuscated WireGuard variant (kind korvel): a WireGuard profile whose interface also
// carries the obfuscation keys (junk packets, message prefixes, header magic ranges, header
// protection key, timers, switches, custom first packets).

#include <array>
#include <vector>

#include "app/services/protocols/checks/wireguard_text.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/text/ascii_case.h"

namespace korvel::app {
namespace {

using wireguard_text::KeyMap;
using Range = VPNProtocolFactory::NumberRange;

constexpr std::uint64_t kMax16 = 65535;

const std::string* find(const KeyMap& map, const char* key) {
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

bool rangeUpTo16Bits(const std::string& value) {
  const std::optional<Range> range = VPNProtocolFactory::_parseHeaderRange(value);
  return range && range->end <= kMax16;
}

bool overlaps(const Range& a, const Range& b) { return !(a.start > b.end) && !(b.start > a.end); }

}  // namespace

bool VPNProtocolFactory::isValidKorvelConfig(MaybeText text) {
  if (!isValidWireGuardConfig(text)) return false;
  const wireguard_text::Profile profile = wireguard_text::read(*text, true);
  for (const std::string& key : profile.everyKey) {
    if (key == "j1" || key == "j2" || key == "j3" || key == "itime") return false;
  }
  const KeyMap& in = profile.interface;
  const KeyMap peer = profile.peers.empty() ? KeyMap() : profile.peers.front();
  if (!find(in, "privatekey") || !find(in, "address")) return false;
  if (!find(peer, "publickey") || !find(peer, "allowedips") || !find(peer, "endpoint")) return false;

  const std::string* protection = find(in, "headerprotectionkey");
  if (!protection || !_isWireGuardKey(*protection)) return false;
  for (const char* key : {"s1", "s2", "s3", "s4", "h1", "h2", "h3", "h4"}) {
    if (!find(in, key)) return false;
  }
  const std::string* jmin = find(in, "jmin");
  const std::string* jmax = find(in, "jmax");
  if ((jmin == nullptr) != (jmax == nullptr)) return false;
  if (jmin) {
    const std::optional<std::uint64_t> low = _parseUnsigned(*jmin, kMax16);
    const std::optional<std::uint64_t> high = _parseUnsigned(*jmax, kMax16);
    if (!low || !high || *high < *low) return false;
  }
  if (const std::string* jc = find(in, "jc"); jc && !_parseUnsigned(*jc, kMax16)) return false;

  // Each message type's size with its prefix must differ from the others'.
  constexpr std::array<std::pair<const char*, std::uint64_t>, 4> kPrefixes{
      {{"s1", 148}, {"s2", 92}, {"s3", 64}, {"s4", 32}}};
  std::vector<std::uint64_t> sizes;
  for (const auto& [key, base] : kPrefixes) {
    const std::optional<std::uint64_t> prefix = _parseUnsigned(*find(in, key), kMax16);
    if (!prefix || *prefix < 12) return false;
    const std::uint64_t size = base + *prefix;
    for (std::uint64_t other : sizes) {
      if (other == size) return false;
    }
    sizes.push_back(size);
  }

  std::vector<Range> magics;
  for (const char* key : {"h1", "h2", "h3", "h4"}) {
    const std::optional<Range> range = _parseHeaderRange(*find(in, key));
    if (!range) return false;
    for (const Range& earlier : magics) {
      if (overlaps(*range, earlier)) return false;
    }
    magics.push_back(*range);
  }

  for (const char* key : {"rekeyaftertime", "rekeytimeout", "rejectaftertime", "keepalivetimeout",
                          "maxhandshakeattempts", "contentpaddingaddition"}) {
    if (const std::string* value = find(in, key); value && !rangeUpTo16Bits(*value)) return false;
  }
  for (const char* key : {"randomtrailers", "disablecookies"}) {
    if (const std::string* value = find(in, key)) {
      const std::string lowered = text::asciiLower(*value);
      if (lowered != "on" && lowered != "off" && lowered != "true" && lowered != "false") return false;
    }
  }
  for (const char* key : {"i1", "i2", "i3", "i4", "i5"}) {
    if (const std::string* value = find(in, key); value && !_isValidCpsPacket(*value)) return false;
  }
  if (const std::string* keepalive = find(peer, "persistentkeepalive"); keepalive && !rangeUpTo16Bits(*keepalive)) {
    return false;
  }
  return true;
}

}  // namespace korvel::app
