#pragma once

// AcceptSharePage: the screen that accepts a shared-service invitation for its token.
// Until its feature's flow is there, it shows its title and what it was opened for.

#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct AcceptSharePageProps {
  toolkit::ui::KeyRef key;
  std::string token;
};

class AcceptSharePage final
    : public toolkit::ui::PropsWidget<AcceptSharePage, toolkit::ui::StatelessWidget, AcceptSharePageProps> {
 public:
  static constexpr const char* kTitleKey = "accept_share_title";

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
