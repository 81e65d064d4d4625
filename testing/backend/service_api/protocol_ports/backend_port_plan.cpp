/*
 * Builds a service's port plan from a fixed table of protocols, renders it for replies and applies
 * port changes to it. The plan is a JSON object keyed by protocol kind, and each entry holds
 * default slots, current slots and fallback ports. A save first checks its keys and numbers, then
 * rebuilds the slots on a copy, and last looks for conflicts across the finished copy. The
 * caller's plan is therefore never changed, and a refusal carries a null plan.
 */
#include "testing/backend/service_api/protocol_ports/backend_port_plan.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::testing::backend {

namespace {

// slotKey reads the index as one digit, so this limit cannot go above 10 without changing that
// parser.
constexpr std::size_t kMaxSlots = 4;

// serviceName is matched against the service's own protocol entry, while key names the kind in the
// plan and in save keys: "vless-xhttp" becomes "vlessXhttp".
struct KnownProtocol {
  std::string_view serviceName;
  std::string_view key;
  int port;
  std::string_view protos;
  bool fixed;
  std::vector<int> fallback;
};

const std::vector<KnownProtocol>& knownProtocols() {
  static const std::vector<KnownProtocol> known = {
      {"korvel-draxo", "draxo", 22, "tcp", true, {443}},
      {"korvel", "korvel", 51821, "udp", false, {}},
      {"vless", "vless", 443, "tcp", false, {}},
      {"vless-xhttp", "vlessXhttp", 8443, "tcp", false, {}},
      {"hysteria", "hysteria", 8444, "udp", false, {}},
      {"wireguard", "wireguard", 51820, "udp", false, {}},
      {"openvpn", "openvpn", 1194, "udp+tcp", false, {}},
      {"shadowsocks", "shadowsocks", 8388, "tcp+udp", false, {}},
      {"vmess", "vmess", 8445, "tcp", false, {}},
      {"lightway", "lightway", 8446, "udp", false, {}},
      {"ikev2", "ikev2", 4500, "udp", false, {}},
  };
  return known;
}

struct HiddenPort {
  std::string_view service;
  int port;
  bool tcp;
  bool udp;
};

// These services never appear in a plan; reservedRefusal uses them to keep moved slots off their
// ports.
constexpr std::array<HiddenPort, 2> kHidden = {{{"openconnect", 444, true, true}, {"socks5", 1080, true, false}}};

// Keeps the order of the text. For "tcp+udp" the pushes give udp, tcp, and since tcp is found at 0
// and udp at 4 the array is reversed. A missing name is found at npos, so a single transport comes
// out right too.
json::Json protosOf(std::string_view text) {
  json::Json protos = json::Json::array();
  if (text.find("udp") != std::string_view::npos) protos.push_back("udp");
  if (text.find("tcp") != std::string_view::npos) protos.push_back("tcp");
  if (text.find("tcp") < text.find("udp")) std::reverse(protos.begin(), protos.end());
  return protos;
}

bool carries(const json::Json& slot, const char* proto) {
  const json::Json& protos = slot["protos"];
  return std::find(protos.begin(), protos.end(), proto) != protos.end();
}

bool sharesProto(const json::Json& a, const json::Json& b) {
  return (carries(a, "tcp") && carries(b, "tcp")) || (carries(a, "udp") && carries(b, "udp"));
}

int portOf(const json::Json& slot) { return slot["port"].get<int>(); }
int endOf(const json::Json& slot) { return slot["end"].get<int>(); }

// Keeps the width of the range: 100 to 102 moved to 200 ends at 102 + 200 - 100 = 202. The end
// must be computed before "port" is overwritten, as it needs the old port.
json::Json moved(json::Json slot, int port) {
  slot["end"] = endOf(slot) + port - portOf(slot);
  slot["port"] = port;
  return slot;
}

PortPlanSave refused(int status, std::string code, std::string message, json::Json details) {
  return {json::Json(), PortPlanRefusal{status, std::move(code), std::move(message), std::move(details)}};
}

// "<key>:<index>" of a kind the plan holds; none otherwise.
std::optional<std::pair<std::string, std::size_t>> slotKey(const json::Json& plan, const std::string& key) {
  // The index must be exactly one digit from 0 to 3 after the first colon. Whether the kind really
  // has room for that index is left to savePortPlan.
  const std::size_t colon = key.find(':');
  if (colon == std::string::npos || colon + 2 != key.size() || key[colon + 1] < '0' ||
      key[colon + 1] >= static_cast<char>('0' + kMaxSlots)) {
    return std::nullopt;
  }
  std::string kind = key.substr(0, colon);
  if (!plan.contains(kind)) return std::nullopt;
  return std::pair{std::move(kind), static_cast<std::size_t>(key[colon + 1] - '0')};
}

std::string keyOf(const std::string& kind, std::size_t index) { return kind + ":" + std::to_string(index); }

// The reserved-port refusal of a slot the save moved; none when it may stand there.
std::optional<PortPlanSave> reservedRefusal(const json::Json& slot, const std::string& key) {
  // Looks at the whole range, not just its first port. Port 22 is refused for TCP only, 53 for
  // either transport. Defaults are not passed through here, so the Draxo slot can stand on 22.
  for (int p = portOf(slot); p <= endOf(slot); ++p) {
    if ((p == 22 && carries(slot, "tcp")) || p == 53) {
      return refused(422, "port_reserved", "This port is reserved on the server", json::Json{{"key", key}});
    }
  }
  for (const HiddenPort& hidden : kHidden) {
    // The transport counts as well: a UDP slot may stand on 1080, because socks5 holds that port
    // on TCP only.
    const bool shared = (hidden.tcp && carries(slot, "tcp")) || (hidden.udp && carries(slot, "udp"));
    if (shared && portOf(slot) <= hidden.port && hidden.port <= endOf(slot)) {
      return refused(422, "port_reserved", "Another service uses this port",
                     json::Json{{"key", key}, {"service", std::string(hidden.service)}});
    }
  }
  return std::nullopt;
}

// Two slots on one port and transport, or a UDP slot on another kind's fallback port.
std::optional<PortPlanSave> conflictRefusal(const json::Json& plan) {
  // The pointers lead into plan, so it must stay unchanged while this list is in use.
  std::vector<std::pair<std::string, const json::Json*>> all;
  for (const auto& [kind, entry] : plan.items()) {
    for (std::size_t j = 0; j < entry["slots"].size(); ++j) all.emplace_back(keyOf(kind, j), &entry["slots"][j]);
  }
  for (std::size_t a = 0; a < all.size(); ++a) {
    const json::Json& slot = *all[a].second;
    for (std::size_t b = a + 1; b < all.size(); ++b) {
      const json::Json& other = *all[b].second;
      // Two ranges overlap when each starts no later than the other ends. The slot that comes
      // later in the plan is reported as "key", whichever of the two the save moved.
      if (sharesProto(slot, other) && portOf(other) <= endOf(slot) && portOf(slot) <= endOf(other)) {
        return refused(422, "port_conflict", "Two slots cannot share a port",
                       json::Json{{"key", all[b].first}, {"other", all[a].first}});
      }
    }
    // Fallback ports matter to UDP slots only: vless on TCP 443 may share Draxo's fallback 443,
    // while hysteria moved to UDP 443 is refused.
    if (!carries(slot, "udp")) continue;
    const std::string kind = all[a].first.substr(0, all[a].first.find(':'));
    for (const auto& [otherKind, entry] : plan.items()) {
      if (otherKind == kind) continue;
      for (const json::Json& d : entry["fallback"]) {
        if (portOf(slot) <= d.get<int>() && d.get<int>() <= endOf(slot)) {
          // A fallback belongs to the whole kind and not to a slot, so "other" names that kind's
          // slot 0.
          return refused(422, "port_conflict", "This port is another protocol's fallback",
                         json::Json{{"key", all[a].first}, {"other", keyOf(otherKind, 0)}, {"fallback", true}});
        }
      }
    }
  }
  return std::nullopt;
}

}  // namespace

json::Json defaultPortPlan(const json::Json& service) {
  json::Json plan = json::Json::object();
  auto list = service.find("protocols");
  if (list == service.end() || !list->is_array()) return plan;
  for (const json::Json& protocol : *list) {
    if (!protocol.is_object()) continue;
    std::string name;
    // The first non-empty text wins and is the only one compared: an unknown "id" leaves the
    // protocol out even if its "name" is in the table.
    for (const char* field : {"id", "name", "protocol"}) {
      auto it = protocol.find(field);
      if (it != protocol.end() && it->is_string() && !it->get<std::string>().empty()) {
        name = it->get<std::string>();
        break;
      }
    }
    for (const KnownProtocol& known : knownProtocols()) {
      if (known.serviceName != name) continue;
      const json::Json slot{{"port", known.port}, {"end", known.port}, {"protos", protosOf(known.protos)}, {"fixed", known.fixed}};
      // Defaults and current slots start out equal; savePortPlan replaces only "slots". A protocol
      // listed twice just writes the same entry again.
      plan[std::string(known.key)] = json::Json{{"defaults", json::Json::array({slot})},
                                                {"slots", json::Json::array({slot})},
                                                {"fallback", known.fallback}};
    }
  }
  return plan;
}

json::Json portPlanData(const json::Json& plan) {
  json::Json protocols = json::Json::array();
  for (const auto& [kind, entry] : plan.items()) {
    protocols.push_back(json::Json{{"protocol", kind},
                                   {"slots", entry["slots"]},
                                   {"defaults", entry["defaults"]},
                                   {"fallback", entry["fallback"]},
                                   {"offered", true}});
  }
  return json::Json{{"protocols", std::move(protocols)}, {"draxo_extra_supported", true}, {"applying", false}, {"active", true}};
}

// Slots with a default are rebuilt from that default and not from their current port, so a save
// states the full set of differences. Extra slots have no default to return to and keep their
// current port unless named.
PortPlanSave savePortPlan(const json::Json& plan, const json::Json& ports) {
  // Each kind's slots the save names, by index: a port, or 0 for a removal.
  std::map<std::string, std::map<std::size_t, std::int64_t>> named;
  for (const auto& [key, port] : ports.items()) {
    std::optional<std::pair<std::string, std::size_t>> slot = slotKey(plan, key);
    if (!slot) return refused(400, "invalid_port_key", "No such protocol slot", json::Json{{"key", key}});
    // 0 passes although the message says 1 to 65535, because it marks a removal.
    if (!port.is_number_integer() || port.get<std::int64_t>() < 0 || port.get<std::int64_t>() > 65535) {
      return refused(422, "port_range", "Ports go from 1 to 65535", json::Json{{"key", key}});
    }
    named[slot->first][slot->second] = port.get<std::int64_t>();
  }

  json::Json next = plan;
  for (auto& [kind, entry] : next.items()) {
    const json::Json& defaults = entry["defaults"];
    // A copy of the slots as they were; the rebuilt array replaces them only after the whole kind
    // has passed.
    const json::Json current = entry["slots"];
    json::Json slots = json::Json::array();
    const std::map<std::size_t, std::int64_t>& mine = named[kind];
    const std::size_t count = std::max(current.size(), defaults.size());
    // Runs one index past the existing slots so that a save can add one. With a single Draxo slot
    // count is 1, and "draxo:1" set to 2222 becomes a new slot.
    for (std::size_t j = 0; j <= count && j < kMaxSlots; ++j) {
      const std::string key = keyOf(kind, j);
      auto it = mine.find(j);
      const json::Json* base = j < defaults.size() ? &defaults[j] : j < current.size() ? &current[j] : nullptr;
      if (it == mine.end()) {
        if (base != nullptr) slots.push_back(j < defaults.size() ? defaults[j] : current[j]);
        continue;
      }
      // Naming a fixed slot is refused whatever the value, even its present port: "draxo:0" set to
      // 22 fails.
      if (base != nullptr && (*base)["fixed"].get<bool>()) {
        return refused(422, "port_fixed", "This slot cannot move", json::Json{{"key", key}});
      }
      if (it->second == 0) {
        if (j < defaults.size()) return refused(400, "invalid_port_key", "This slot cannot be removed", json::Json{{"key", key}});
        // Nothing is pushed, so later extra slots move down: removing index 1 from 22, 2222, 2223
        // leaves 2223 at index 1. Removing the index just past the end changes nothing.
        continue;
      }
      // A new extra slot starts as TCP with port and end 0, so moved sets both to the requested
      // port.
      const json::Json start = base != nullptr ? *base
                                               : json::Json{{"port", 0}, {"end", 0}, {"protos", json::Json::array({"tcp"})},
                                                            {"fixed", false}};
      json::Json slot = moved(start, static_cast<int>(it->second));
      // The requested port was checked already, but a slot wider than one port can still run past
      // the top.
      if (endOf(slot) > 65535) return refused(422, "port_range", "Ports go from 1 to 65535", json::Json{{"key", key}});
      if (std::optional<PortPlanSave> reserved = reservedRefusal(slot, key)) return *reserved;
      slots.push_back(std::move(slot));
    }
    for (const auto& [j, port] : mine) {
      // The loop above never visits these indexes. With count 1, "vless:2" gets through slotKey
      // and would be ignored silently without this check.
      if (j > count) return refused(400, "invalid_port_key", "No such protocol slot", json::Json{{"key", keyOf(kind, j)}});
    }
    entry["slots"] = std::move(slots);
  }
  // Checked only once every kind is rebuilt, so one save can swap ports: vless to 8443 and
  // vlessXhttp to 443 pass together, though either move alone would conflict.
  if (std::optional<PortPlanSave> conflict = conflictRefusal(next)) return *conflict;
  return {std::move(next), std::nullopt};
}

std::vector<int> draxoExtraPorts(const json::Json& plan) {
  std::vector<int> ports;
  if (!plan.is_object() || !plan.contains("draxo") || !plan["draxo"].contains("slots")) return ports;
  const json::Json& slots = plan["draxo"]["slots"];
  // Starts at 1 because slot 0 is the fixed one.
  for (std::size_t i = 1; i < slots.size(); ++i) ports.push_back(portOf(slots[i]));
  return ports;
}

}  // namespace korvel::testing::backend
