#pragma once

// NopayBannerAction: a signed-in user's offer of a free test drive, in the home page's banner
// area: the outline button "try it free for N minutes" with a one-line caption under it.

#include <cstdint>
#include <functional>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopayBannerActionProps {
  toolkit::ui::KeyRef key;
  std::int64_t minutes = 10;
  std::function<void()> onTap;
};

class NopayBannerAction final
    : public toolkit::ui::PropsWidget<NopayBannerAction, toolkit::ui::StatelessWidget, NopayBannerActionProps> {
 public:
  static constexpr const char* kKey = "nopay-banner-action";
  static constexpr const char* kButtonKey = "nopay-banner-start";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
