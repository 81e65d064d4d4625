#pragma once

// PortSlot: one slot of a protocol in a port plan, a first port and the last port of its
// range (equal for a single port), the transports it carries and whether the server lets it
// move. An immutable value: every operation answers a new slot.
//
//   PortSlot slot{.port = 51820, .end = 51820, .protos = {PortProto::udp}};
//   PortSlot moved = slot.moveTo(51900);      // same width, transports and fixed flag
//   if (moved.overlaps(other)) ...            // a shared transport and intersecting ranges
//   label.text = moved.portLabel() + " " + moved.protoLabel();   // "51900 UDP"
//
// Two slots are equal when their ports, ends and sets of transports are; `fixed` is not
// compared.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "app/services/port_plans/model/port_proto.h"

namespace korvel::app {

struct PortSlot {
  int port = 0;
  int end = 0;
  // The transports in the order first read, each at most once; never empty after reading.
  std::vector<PortProto> protos;
  bool fixed = false;

  // The slot a protocol gains when one is added (such as the Draxo extra port): port 0,
  // end 0, TCP, not fixed.
  static PortSlot newSlot();

  bool carries(PortProto proto) const;
  // At least one transport in common.
  bool sharesProtoWith(const PortSlot& other) const;
  // `p` lies within the range.
  bool covers(int p) const { return port <= p && p <= end; }
  // A shared transport and intersecting ranges.
  bool overlaps(const PortSlot& other) const;

  // The slot with its first port at `newPort` and its end shifted by the same amount, same
  // transports and fixed flag. An end past the range of int saturates there (it is out of
  // any port range either way).
  PortSlot moveTo(int newPort) const;

  // "UDP", "TCP" or "UDP + TCP".
  std::string protoLabel() const;
  // "443", or for a range the first and the last port joined by an en dash: "20000–20010".
  std::string portLabel() const;

  // Combines the port, the end and the number of transports.
  std::size_t hash() const;

  friend bool operator==(const PortSlot& a, const PortSlot& b);
};

}  // namespace korvel::app

template <>
struct std::hash<korvel::app::PortSlot> {
  std::size_t operator()(const korvel::app::PortSlot& slot) const { return slot.hash(); }
};
