#pragma once

// NopayTrialCard: the test drive's card in the home card's place, drawn from the content its
// view gives (nopayCardContent): an icon or a spinner in a circle tinted with the state's
// accent, the title, the status line, the detail with its link, and the stage's button.
// While a check has failed the whole card is a tap target of its own.

#include <functional>

#include "app/features/nopay/engine/view/nopay_home_view.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopayTrialCardProps {
  toolkit::ui::KeyRef key;
  NopayHomeView view;
  // Tighter paddings where the home page is short of room.
  bool compact = false;
  // The card's button.
  std::function<void()> onAction;
  // The detail's link (the flow's location, permission or extension settings).
  std::function<void()> onChangePlace;
  // A tap on the card while a check has failed.
  std::function<void()> onPlace;
};

class NopayTrialCard final
    : public toolkit::ui::PropsWidget<NopayTrialCard, toolkit::ui::StatelessWidget, NopayTrialCardProps> {
 public:
  static constexpr const char* kKey = "nopay-trial-card";
  static constexpr const char* kLinkKey = "nopay-change-country-link";
  static constexpr const char* kBusyKey = "nopay-trial-card-busy";
  static constexpr double kMaxWidth = 420;

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
