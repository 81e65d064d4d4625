#pragma once

// HomePage: the application's first screen. While it is mounted it owns the tray's actions
// (where the desktop has a tray) and the keys the home screen answers: the tray's
// "settings" opens the tray settings page and the "vpn" keys press the connect button. It
// shows the tunnel's state with the power ring on the page background; its state, with
// every member by concern, is HomePageState (state/home_page_state.h).

#include <memory>

#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct HomePageProps {
  toolkit::ui::KeyRef key;
};

class HomePage final : public toolkit::ui::PropsWidget<HomePage, toolkit::ui::StatefulWidget, HomePageProps> {
 public:
  static constexpr const char* kRouteName = "Home Page";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
