#pragma once

// The manual fix's field: the new port of the slot in the way, typed by hand, with the
// conflicting protocol's badge before it and the slot's transports after it, and one status
// line under it from the check of that port (in the plan where the edited slot has already
// moved). The field's border takes the line's tone.
//
//   manualPortField({.controller = manualCtrl, .conflictKind = conflict.kind, .other = other,
//                    .check = manualCheck, .onChanged = rebuild}, texts)

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/services/port_plans/model/port_check.h"
#include "app/services/port_plans/model/port_plan.h"
#include "app/services/port_plans/model/port_slot.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

struct ManualPortFieldInput {
  std::shared_ptr<toolkit::ui::TextEditingController> controller;
  ProtocolKind conflictKind = ProtocolKind::draxo;
  PortSlot other;
  std::optional<PortCheck> check;
  std::function<void(const std::string&)> onChanged;
};

// "8443" for a slot on 443, else the slot's port plus one.
std::string manualPortHint(const PortSlot& other);

toolkit::ui::WidgetPtr manualPortField(const ManualPortFieldInput& input, const toolkit::l10n::Localizations& texts);

}  // namespace korvel::app
