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

}  // namespace korvel::app::port_plans_testing
