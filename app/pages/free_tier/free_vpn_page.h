#pragma once

// FreeVpnPage: the free tier page. `recommended` lists the items to offer first (none from a link);
// `placement` names where it was opened from ("deeplink" from a link).
// Until its feature's flow is there, it shows its title and what it was opened for.

#include <string>
#include <vector>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct FreeVpnPageProps {
  toolkit::ui::KeyRef key;
  std::vector<std::string> recommended;
  std::string placement;
};

class FreeVpnPage final : public toolkit::ui::PropsWidget<FreeVpnPage, toolkit::ui::StatelessWidget, FreeVpnPageProps> {
 public:
  static constexpr const char* kTitleKey = "free_vpn_title";

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
