#pragma once

// ZelUnreadBadge: the count of unread assistant replies on the trigger: a rounded pill at
// least 20 x 20 with the count, or "9+" from ten on.
//
//   ZelUnreadBadge::create({.count = controller.unreadCount()})

#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct ZelUnreadBadgeProps {
  toolkit::ui::KeyRef key;
  int count = 0;
};

class ZelUnreadBadge final
    : public toolkit::ui::PropsWidget<ZelUnreadBadge, toolkit::ui::StatelessWidget, ZelUnreadBadgeProps> {
 public:
  static constexpr const char* kKey = "zel_unread_badge";
  // "7"; "9+" for ten and more.
  static std::string countText(int count);

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
