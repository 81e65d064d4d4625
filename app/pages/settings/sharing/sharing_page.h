#pragma once

// SharingPage (route name "Sharing Page"): the shares the user gives and receives. Opened from the
// settings page with the given shares' view (incoming false) and no service.
//
// For now the page is its top bar (a back button and the title) alone; its content comes with
// its own feature.
//
//   MyNavigator::pushToRight(context, SharingPage::kRouteName, SharingPage::create({}));

#include <optional>

#include "app/models/active_service.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct SharingPageProps {
  toolkit::ui::KeyRef key;
  // The received shares' view shows first.
  bool incoming = false;
  // The service the page was opened for, if any.
  std::optional<ActiveService> service;
};

class SharingPage final : public toolkit::ui::PropsWidget<SharingPage, toolkit::ui::StatelessWidget, SharingPageProps> {
 public:
  static constexpr const char* kRouteName = "Sharing Page";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
