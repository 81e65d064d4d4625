#pragma once

// RireConnectPage (route name "Rire Connect Page"): the subscription link of one of the
// account's services for the outside proxy client app Rire: import it into Rire, copy it or
// show it as a QR code, see and unlink the devices bound to it, rotate it, and buy the
// multi-route upgrade (or, without a paid service, a plan). Opened by the settings without a
// service, and by a recurring subscription's page and the connection trouble-shooter with
// their service.
//
//   MyNavigator::pushToRight(context, RireConnectPage::kRouteName, RireConnectPage::create({.serviceId = "42"}));
//
// Its state, shared by the page's folders (state/, load/, actions/, view/), is
// RireConnectPageState (state/rire_connect_page_state.h).

#include <memory>
#include <optional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct RireConnectPageProps {
  toolkit::ui::KeyRef key;
  // The service to show first; none (or one the page cannot link): the page picks one.
  std::optional<std::string> serviceId;
};

class RireConnectPage final
    : public toolkit::ui::PropsWidget<RireConnectPage, toolkit::ui::StatefulWidget, RireConnectPageProps> {
 public:
  static constexpr const char* kRouteName = "Rire Connect Page";
  static constexpr const char* kPageKey = "rire-connect-page";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
