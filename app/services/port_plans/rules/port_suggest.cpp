// PortPlan::suggest: a free port for a slot, from a short list of ports that pass most
// networks' filters, then every 7th port from 20000. Every candidate is above 1023 and none
// is 22 or 53, so the check's reserved-port rules need no second look here.

#include <array>

#include "app/services/port_plans/model/port_plan.h"

namespace korvel::app {

namespace {

constexpr std::array<int, 7> kUdpFirst = {443, 3478, 5349, 8443, 4433, 10443, 20000};
constexpr std::array<int, 8> kTcpFirst = {443, 8443, 2053, 2083, 2087, 2096, 8080, 8880};
constexpr int kStepFirst = 20000;
constexpr int kStepLast = 64996;
constexpr int kStep = 7;
constexpr int kLastPort = 65535;

}  // namespace

std::optional<int> PortPlan::suggest(ProtocolKind kind, std::size_t index, const std::optional<PortSlot>& avoid) const {
  const ProtocolPorts* entry = find(kind);
  const PortSlot item = entry != nullptr ? entry->slotOrNew(index) : PortSlot::newSlot();
  const std::vector<SlotRef> excluded = {{kind, index}};
  auto fits = [&](int c) {
    if (c == item.port) return false;
    const PortSlot candidate = item.moveTo(c);
    return candidate.end <= kLastPort && _freeFor(candidate, excluded, avoid);
  };
  if (item.carries(PortProto::udp)) {
    for (int c : kUdpFirst) {
      if (fits(c)) return c;
    }
  } else {
    for (int c : kTcpFirst) {
      if (fits(c)) return c;
    }
  }
  for (int c = kStepFirst; c <= kStepLast; c += kStep) {
    if (fits(c)) return c;
  }
  return std::nullopt;
}

}  // namespace korvel::app
