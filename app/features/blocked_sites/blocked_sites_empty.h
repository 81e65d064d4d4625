#pragma once

// detail::Empty: the blocked sites list when it has no site and the block history is there: a
// teal shield, "blocked_sites_empty" (bold, centred) and "blocked_sites_empty_hint" (centred).

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app::detail {

struct EmptyProps {
  toolkit::ui::KeyRef key;
};

class Empty final : public toolkit::ui::PropsWidget<Empty, toolkit::ui::StatelessWidget, EmptyProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app::detail
