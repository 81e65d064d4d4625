#pragma once

// RecurringSubscriptionPage (route name "Subscriptions Page"): the account's recurring
// subscriptions. Opened from the settings page with no service and returnToRenewal false.
//
// For now the page is its top bar (a back button and the title) alone; its content comes with
// its own feature.
//
//   MyNavigator::pushToRight(context, RecurringSubscriptionPage::kRouteName, RecurringSubscriptionPage::create({}));

#include <optional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct RecurringSubscriptionPageProps {
  toolkit::ui::KeyRef key;
  // Only the subscriptions that cover this service; none: all of them.
  std::optional<std::string> vpnId;
  // Opened from a renewal, which it returns to with the outcome.
  bool returnToRenewal = false;
};

class RecurringSubscriptionPage final : public toolkit::ui::PropsWidget<RecurringSubscriptionPage, toolkit::ui::StatelessWidget, RecurringSubscriptionPageProps> {
 public:
  static constexpr const char* kRouteName = "Subscriptions Page";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
