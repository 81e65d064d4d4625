#pragma once

// ProtocolPorts: the entry of one protocol kind in a port plan: its default slots, its
// current slots (index 0 the main port; for Draxo index 1 the extra port when one is set),
// the protocol's fallback ports, and whether the kind is recommended and offered on the
// service. An immutable value: the edits answer new entries.
//
//   if (entry.isCustom()) showBadge();
//   ProtocolPorts edited = entry.withSlot(1, PortSlot::newSlot().moveTo(8443));
//   ProtocolPorts plain = edited.withoutExtraSlot();   // back to the defaults

#include <cstddef>
#include <vector>

#include "app/services/port_plans/model/port_slot.h"
#include "app/services/port_plans/model/protocol_kind.h"

namespace korvel::app {

struct ProtocolPorts {
  ProtocolKind kind = ProtocolKind::draxo;
  std::vector<PortSlot> defaults;
  // The current slots (the JSON's "slots"), by slot index; never empty after reading. Not
  // called `slots`: that is a macro wherever Qt's headers are included.
  std::vector<PortSlot> currentSlots;
  // A UDP slot of any other protocol must not cover one of these.
  std::vector<int> fallback;
  bool recommended = false;
  // Only offered kinds are shown and sent.
  bool offered = true;

  // Some current slot has no default at its index, or differs from it; an extra slot alone
  // makes the entry custom.
  bool isCustom() const;
  // Every current slot is fixed.
  bool locked() const;

  // The current slot at `index`, or the new slot (PortSlot::newSlot) for an index at or past
  // the end: the slot an edit of that index starts from.
  PortSlot slotOrNew(std::size_t index) const;

  // The entry with the slot at `index` replaced, or appended for an index at or past the end.
  ProtocolPorts withSlot(std::size_t index, PortSlot slot) const;
  // The entry whose current slots are its defaults.
  ProtocolPorts withoutExtraSlot() const;

  friend bool operator==(const ProtocolPorts&, const ProtocolPorts&) = default;
};

}  // namespace korvel::app
