#pragma once

// ServiceHistoryPage (route name "Service History Page"): the account's services past and present.
// Opened from the settings page with an empty set.
//
// For now the page is its top bar (a back button and the title) alone; its content comes with
// its own feature.
//
//   MyNavigator::pushToRight(context, ServiceHistoryPage::kRouteName, ServiceHistoryPage::create({}));

#include <set>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct ServiceHistoryPageProps {
  toolkit::ui::KeyRef key;
  // The services to show first; empty: none singled out.
  std::set<std::string> serviceIds;
};

class ServiceHistoryPage final : public toolkit::ui::PropsWidget<ServiceHistoryPage, toolkit::ui::StatelessWidget, ServiceHistoryPageProps> {
 public:
  static constexpr const char* kRouteName = "Service History Page";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
