#pragma once

// GiftRedeemPage: the gift redeem screen for a gift code. `fromLink` is set when the code came with a link
// (both callers set it).
// Until its feature's flow is there, it shows its title and what it was opened for.

#include <string>
#include <vector>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct GiftRedeemPageProps {
  toolkit::ui::KeyRef key;
  std::string code;
  bool fromLink = true;
};

class GiftRedeemPage final : public toolkit::ui::PropsWidget<GiftRedeemPage, toolkit::ui::StatelessWidget, GiftRedeemPageProps> {
 public:
  static constexpr const char* kTitleKey = "gift_redeem_title";

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
