/*
 * Answers from two fixed tables which ports are taken outside the visible plan and which low ports
 * are open to slots. A hidden port blocks a slot only when range and transport both match, while
 * the low-port list ignores transports. The hidden names are string literals, so the returned
 * views outlive the slot that was tested.
 */
#include "app/services/port_plans/rules/hidden_services.h"

#include <algorithm>
#include <array>

namespace korvel::app {

namespace {

struct HiddenPort {
  std::string_view service;
  int port;
  bool tcp;
  bool udp;
};

// Transports are set per port, so a service with two ports takes two rows: 8081 leaves UDP slots
// alone, 8082 does not.
constexpr std::array<HiddenPort, 8> kHidden = {{
    {"v2ray", 10001, true, false},
    {"socks5", 1080, true, false},
    {"openconnect", 444, true, true},
    {"pptp", 1723, true, false},
    {"softether", 1195, false, true},
    {"wstunnel", 9443, true, false},
    {"outline", 8081, true, false},
    {"outline", 8082, true, true},
}};

constexpr std::array<int, 7> kAllowedLow = {80, 123, 443, 444, 853, 993, 995};

}  // namespace

std::optional<std::string_view> _hiddenServiceAt(const PortSlot& slot) {
  for (const HiddenPort& hidden : kHidden) {
    const bool shared = (hidden.tcp && slot.carries(PortProto::tcp)) || (hidden.udp && slot.carries(PortProto::udp));
    if (shared && slot.covers(hidden.port)) return hidden.service;
  }
  return std::nullopt;
}

bool isAllowedLowPort(int port) { return std::find(kAllowedLow.begin(), kAllowedLow.end(), port) != kAllowedLow.end(); }

std::string_view notOfferedServiceName(ProtocolKind kind) {
  return kind == ProtocolKind::lightway ? std::string_view("Lightway") : protocolKindKey(kind);
}

}  // namespace korvel::app
