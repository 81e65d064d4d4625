#pragma once

// UpdatePill: the small gradient pill of the update entry and the update card: an optional
// icon and one line of text, with a tap action of its own (update, restart, retry).

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct UpdatePillProps {
  toolkit::ui::KeyRef key;
  std::optional<toolkit::ui::IconData> icon;
  std::string text;
  std::function<void()> onTap;
};

class UpdatePill final
    : public toolkit::ui::PropsWidget<UpdatePill, toolkit::ui::StatelessWidget, UpdatePillProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
