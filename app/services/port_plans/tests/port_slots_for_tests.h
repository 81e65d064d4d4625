#pragma once

// Short spellings of slots, entries and plans for the port plan tests.

#include <initializer_list>
#include <utility>
#include <vector>

#include "app/services/port_plans/model/port_plan.h"

namespace korvel::app::port_plans_testing {

inline PortSlot tcp(int port, int end = 0) {
  return PortSlot{.port = port, .end = end == 0 ? port : end, .protos = {PortProto::tcp}};
}
inline PortSlot udp(int port, int end = 0) {
  return PortSlot{.port = port, .end = end == 0 ? port : end, .protos = {PortProto::udp}};
}
inline PortSlot both(int port, int end = 0) {
  return PortSlot{.port = port, .end = end == 0 ? port : end, .protos = {PortProto::udp, PortProto::tcp}};
}
inline PortSlot fixedSlot(PortSlot slot) {
  slot.fixed = true;
  return slot;
}

// An entry whose current slots are its defaults unless `current` is given.
inline ProtocolPorts entry(ProtocolKind kind, std::vector<PortSlot> defaults, std::vector<PortSlot> current = {},
                           std::vector<int> fallback = {}, bool offered = true) {
  ProtocolPorts e;
  e.kind = kind;
  e.currentSlots = current.empty() ? defaults : std::move(current);
  e.defaults = std::move(defaults);
  e.fallback = std::move(fallback);
  e.recommended = isRecommendedKind(kind);
  e.offered = offered;
  return e;
}

inline PortPlan plan(std::initializer_list<ProtocolPorts> entries) { return PortPlan{std::vector<ProtocolPorts>(entries)}; }
// The entries, then `more`.
inline PortPlan plan(std::vector<ProtocolPorts> entries, std::initializer_list<ProtocolPorts> more) {
  entries.insert(entries.end(), more.begin(), more.end());
  return PortPlan{std::move(entries)};
}

// A service's kinds whose slots clash in useful ways: Draxo on a fixed 22 with the UDP
// fallback port 3478; Korvel on UDP 51821; VLESS on TCP 443; Hysteria fixed on UDP 8443;
// WireGuard on UDP 51820 and 51830 with its own fallback 51900; OpenVPN on both transports
// at 1194.
inline std::vector<ProtocolPorts> clashingEntries() {
  return {entry(ProtocolKind::draxo, {fixedSlot(tcp(22))}, {}, {3478}),
          entry(ProtocolKind::korvel, {udp(51821)}),
          entry(ProtocolKind::vless, {tcp(443)}),
          entry(ProtocolKind::hysteria, {fixedSlot(udp(8443))}),
          entry(ProtocolKind::wireguard, {udp(51820), udp(51830)}, {}, {51900}),
          entry(ProtocolKind::openvpn, {both(1194)})};
}

}  // namespace korvel::app::port_plans_testing
