#pragma once

// NotificationsPage (route name "Notifications Page"): which notifications the app may send the
// signed-in user. Takes no arguments.
//
// For now the page is its top bar (a back button and the title) alone; its content comes with
// its own feature.
//
//   MyNavigator::pushToRight(context, NotificationsPage::kRouteName, NotificationsPage::create({}));

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NotificationsPageProps {
  toolkit::ui::KeyRef key;
};

class NotificationsPage final : public toolkit::ui::PropsWidget<NotificationsPage, toolkit::ui::StatelessWidget, NotificationsPageProps> {
 public:
  static constexpr const char* kRouteName = "Notifications Page";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
