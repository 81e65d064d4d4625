#pragma once

// PortPlan: a service's port plan, one ProtocolPorts entry per kind in kind order, and the
// rules that guide the user's moves on it. An immutable value: every edit answers a new plan.
//
//   std::optional<ProtocolPorts> draxo = plan.of(ProtocolKind::draxo);   // none: not held
//   std::vector<PortChange> changes = edited.diff(saved);
//   PortCheck result = edited.check(ProtocolKind::wireguard, 0, 443);
//   PortPlan next = edited.apply(ProtocolKind::wireguard, 0, 443, ConflictFix::swap);
//
// The model and its plain edits live in this folder; the move rules (check, checkManual,
// suggest, apply) in ../rules/. The rules decide only what the screens offer: the backend
// checks a saved plan again.

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "app/services/port_plans/model/conflict_fix.h"
#include "app/services/port_plans/model/port_change.h"
#include "app/services/port_plans/model/port_check.h"
#include "app/services/port_plans/model/protocol_ports.h"

namespace korvel::app {

struct PortPlan {
  // Sorted by kind order; a reply may hold a kind twice, and `of` answers the first.
  std::vector<ProtocolPorts> protocols;

  // The first entry of `kind`; none when the plan does not hold that kind.
  std::optional<ProtocolPorts> of(ProtocolKind kind) const;

  // The slots in which this (edited) plan differs from `saved`: for each entry of this plan
  // in order, against the saved entry of the same kind (no slots when there is none), a
  // change for each index whose port, end or transports differ or that the saved entry
  // lacks, then a removal for each saved index past this entry's slots. Kinds only the
  // saved plan holds give nothing; `fixed` is not compared.
  std::vector<PortChange> diff(const PortPlan& saved) const;

  // The plan with the (first) entry of `entry.kind` replaced; unchanged when there is none.
  PortPlan replace(const ProtocolPorts& entry) const;
  // The plan in which every entry's current slots are its defaults.
  PortPlan resetAll() const;

  // Move rules (../rules/). `index` names a slot of the kind; an index at or past the end
  // of its slots works on the new slot (PortSlot::newSlot), as when the Draxo extra port is
  // added. A kind the plan does not hold has no slots: its index 0 is a new slot.

  // Whether the slot may move to `port`, and what stands in the way.
  PortCheck check(ProtocolKind kind, std::size_t index, int port) const;
  // The check of `manualPort` for the conflicting slot, in the plan where the edited slot
  // has already moved to `port`.
  PortCheck checkManual(ProtocolKind kind, std::size_t index, int port, const PortConflict& conflict,
                        int manualPort) const;
  // A free port for the slot, one that also keeps clear of `avoid` when given; none when
  // no candidate fits.
  std::optional<int> suggest(ProtocolKind kind, std::size_t index, const std::optional<PortSlot>& avoid) const;
  // The plan with the slot moved to `port` and, for a conflict resolved with `fix`, the
  // other slot moved to the port the fix gives (the check's swap or move port, or
  // `manualPort`); without such a port only the edited slot moves. A kind the plan does not
  // hold leaves the plan unchanged.
  PortPlan apply(ProtocolKind kind, std::size_t index, int port, std::optional<ConflictFix> fix = std::nullopt,
                 std::optional<int> manualPort = std::nullopt) const;

  friend bool operator==(const PortPlan&, const PortPlan&) = default;

 private:
  using SlotRef = std::pair<ProtocolKind, std::size_t>;

  const ProtocolPorts* find(ProtocolKind kind) const;
  // No hidden service, no fallback port of another kind (the first excluded pair's kind is
  // the one whose fallback ports are skipped), no slot outside `excluded`, and clear of
  // `plus`.
  bool _freeFor(const PortSlot& slot, const std::vector<SlotRef>& excluded, const std::optional<PortSlot>& plus) const;
  // The plan with the slot (kind, index) moved to `port` (the new slot for an index at the
  // end); unchanged when the plan does not hold the kind.
  PortPlan withSlotMoved(ProtocolKind kind, std::size_t index, int port) const;
};

}  // namespace korvel::app
