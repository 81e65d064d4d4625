#pragma once

// NopayTrialCard: the test drive's card in the home card's place: what the test drive is doing
// (offered, finding a route, running with the time left, VPN off, failed, ...), the tested
// place with its change action, and the stage's call to action.

#include <functional>

#include "app/features/nopay/engine/view/nopay_home_view.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopayTrialCardProps {
  toolkit::ui::KeyRef key;
  NopayHomeView view;
  bool compact = false;
  std::function<void()> onAction;
  // The tested place's "Change" and the place itself.
  std::function<void()> onChangePlace;
  std::function<void()> onPlace;
};

class NopayTrialCard final
    : public toolkit::ui::PropsWidget<NopayTrialCard, toolkit::ui::StatelessWidget, NopayTrialCardProps> {
 public:
  static constexpr const char* kKey = "nopay-trial-card";
  static constexpr const char* kActionKey = "nopay-trial-card-action";
  static constexpr const char* kChangeKey = "nopay-trial-card-change";

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
