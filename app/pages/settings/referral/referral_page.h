#pragma once

// ReferralPage (route name "Referral Page"): the referral programme. Takes no arguments.
//
// For now the page is its top bar (a back button and the title) alone; its content comes with
// its own feature.
//
//   MyNavigator::pushToRight(context, ReferralPage::kRouteName, ReferralPage::create({}));

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct ReferralPageProps {
  toolkit::ui::KeyRef key;
};

class ReferralPage final : public toolkit::ui::PropsWidget<ReferralPage, toolkit::ui::StatelessWidget, ReferralPageProps> {
 public:
  static constexpr const char* kRouteName = "Referral Page";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
