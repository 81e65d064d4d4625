#pragma once

// PortPill: one slot as a pill: a lock first when the slot is fixed, the port label in bold,
// then the transport label in a lighter weight (dimmed for a fixed slot, accent for a
// highlighted one). A highlighted pill has an accent-tinted face and border; the large form
// has bigger text.
//
//   PortPill::create({.slot = slot, .highlight = custom && !slot.fixed})

#include "app/services/port_plans/model/port_slot.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct PortPillProps {
  toolkit::ui::KeyRef key;
  PortSlot slot;
  bool highlight = false;
  bool large = false;
};

class PortPill final : public toolkit::ui::PropsWidget<PortPill, toolkit::ui::StatelessWidget, PortPillProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
