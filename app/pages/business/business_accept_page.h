#pragma once

// BusinessAcceptPage: the company invitation screen for an invitation token.
// Until its feature's flow is there, it shows its title and what it was opened for.

#include <string>
#include <vector>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct BusinessAcceptPageProps {
  toolkit::ui::KeyRef key;
  std::string token;
};

class BusinessAcceptPage final : public toolkit::ui::PropsWidget<BusinessAcceptPage, toolkit::ui::StatelessWidget, BusinessAcceptPageProps> {
 public:
  static constexpr const char* kTitleKey = "business_invite_title";

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
