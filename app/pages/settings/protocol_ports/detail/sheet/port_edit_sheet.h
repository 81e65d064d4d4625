#pragma once

// PortEditSheet: the sheet that moves one slot of a protocol to another port. The typed port
// is checked live against the plan's rules; the status panel says whether it is free, the
// same, refused (and why) or taken by another protocol's slot, and then offers the fixes the
// check allows: swap the two ports, move the other slot to a free port, type the other
// slot's port by hand, or pick another port for this slot. "ports_done" closes the sheet
// with the plan the rules make of the typed port and the chosen fix; a dismissal answers
// nothing.
//
//   std::optional<PortPlan> edited = co_await PortEditSheet::show(context, plan, ProtocolKind::wireguard, 0);
//
// An index at or past the end of the kind's slots adds a slot (the Draxo extra port).
// Keys: "port-field", "port-chip-<port>", "port-status", "fix-swap", "fix-move",
// "fix-manual", "fix-other", "manual-field", "manual-status", "sheet-done".

#include <cstddef>
#include <memory>
#include <optional>

#include "app/services/port_plans/model/port_plan.h"
#include "app/services/port_plans/model/protocol_kind.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct PortEditSheetProps {
  toolkit::ui::KeyRef key;
  PortPlan plan;
  ProtocolKind kind = ProtocolKind::draxo;
  std::size_t index = 0;
};

class PortEditSheet final
    : public toolkit::ui::PropsWidget<PortEditSheet, toolkit::ui::StatefulWidget, PortEditSheetProps> {
 public:
  static constexpr const char* kPortFieldKey = "port-field";
  static constexpr const char* kChipKeyPrefix = "port-chip-";
  static constexpr const char* kStatusKey = "port-status";
  static constexpr const char* kManualFieldKey = "manual-field";
  static constexpr const char* kManualStatusKey = "manual-status";
  static constexpr const char* kDoneKey = "sheet-done";
  // The sheet's share of the screen's height at most.
  static constexpr double kMaxHeightFraction = 0.94;

  // Shows the sheet as a modal bottom sheet that may take the full height; completes with
  // the new plan, or none when the sheet was dismissed.
  static toolkit::async::Future<std::optional<PortPlan>> show(toolkit::ui::BuildContext& context, PortPlan plan,
                                                              ProtocolKind kind, std::size_t index);

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
