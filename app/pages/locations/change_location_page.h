#pragma once

// ChangeLocationPage: the location picker (route name "Change Location Page"). The location
// catalogue's picking and ordering are not in the app yet: the page names the service whose
// location would change, says that changing it is not available yet, and returns false
// (nothing changed) when the user leaves it.
//
//   auto changed = MyNavigator::pushToRight<bool>(context, ChangeLocationPage::kRouteName,
//                                                 ChangeLocationPage::create({.service = service}));

#include "app/models/active_service.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct ChangeLocationPageProps {
  toolkit::ui::KeyRef key;
  // The service whose location is changed; null for a new server.
  ActiveServicePtr service;
};

class ChangeLocationPage final
    : public toolkit::ui::PropsWidget<ChangeLocationPage, toolkit::ui::StatelessWidget, ChangeLocationPageProps> {
 public:
  static constexpr const char* kRouteName = "Change Location Page";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
