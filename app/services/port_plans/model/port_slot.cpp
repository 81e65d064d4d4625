#include "app/services/port_plans/model/port_slot.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace korvel::app {

namespace {

int saturated(std::int64_t value) {
  constexpr std::int64_t low = std::numeric_limits<int>::min();
  constexpr std::int64_t high = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(value, low, high));
}

}  // namespace

PortSlot PortSlot::newSlot() { return PortSlot{.port = 0, .end = 0, .protos = {PortProto::tcp}, .fixed = false}; }

bool PortSlot::carries(PortProto proto) const { return std::find(protos.begin(), protos.end(), proto) != protos.end(); }

bool PortSlot::sharesProtoWith(const PortSlot& other) const {
  return std::any_of(protos.begin(), protos.end(), [&](PortProto p) { return other.carries(p); });
}

bool PortSlot::overlaps(const PortSlot& other) const {
  return sharesProtoWith(other) && other.end >= port && end >= other.port;
}

PortSlot PortSlot::moveTo(int newPort) const {
  PortSlot moved = *this;
  moved.port = newPort;
  moved.end = saturated(std::int64_t{end} + newPort - port);
  return moved;
}

std::string PortSlot::protoLabel() const {
  std::string label;
  if (carries(PortProto::udp)) label = "UDP";
  if (carries(PortProto::tcp)) label += label.empty() ? "TCP" : " + TCP";
  return label;
}

std::string PortSlot::portLabel() const {
  if (end == port) return std::to_string(port);
  return std::to_string(port) + "\u2013" + std::to_string(end);
}

std::size_t PortSlot::hash() const {
  std::size_t h = std::hash<int>{}(port);
  h = h * 31 + std::hash<int>{}(end);
  return h * 31 + protos.size();
}

bool operator==(const PortSlot& a, const PortSlot& b) {
  if (a.port != b.port || a.end != b.end || a.protos.size() != b.protos.size()) return false;
  return std::all_of(a.protos.begin(), a.protos.end(), [&](PortProto p) { return b.carries(p); });
}

}  // namespace korvel::app
