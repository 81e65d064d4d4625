#pragma once

// The port edit sheet's status panel for the check of the typed port: nothing without a
// number; a notice for a refused, free or unchanged port; for a conflict a warning panel
// that names the slot in the way and lists the fixes the check allows, each a selectable
// option ("fix-swap", "fix-move", "fix-manual") or, for another port of this slot,
// "fix-other", which puts that port into the field.
//
//   ui::WidgetPtr panel = portSheetStatus({.check = check, .plan = plan, .kind = kind, .index = index,
//                                          .typed = ctrl->text(), .fix = fix, .onFix = choose,
//                                          .onSetPort = setPort, .manualField = field}, texts);

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "app/services/port_plans/model/conflict_fix.h"
#include "app/services/port_plans/model/port_check.h"
#include "app/services/port_plans/model/port_plan.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct PortSheetStatusInput {
  std::optional<PortCheck> check;
  const PortPlan& plan;
  ProtocolKind kind = ProtocolKind::draxo;
  std::size_t index = 0;
  // The port field's text.
  std::string typed;
  std::optional<ConflictFix> fix;
  std::function<void(ConflictFix)> onFix;
  std::function<void(int)> onSetPort;
  // Shown under the manual option while it is chosen.
  toolkit::ui::WidgetPtr manualField;
};

// Null for no status.
toolkit::ui::WidgetPtr portSheetStatus(const PortSheetStatusInput& input, const toolkit::l10n::Localizations& texts);

}  // namespace korvel::app
