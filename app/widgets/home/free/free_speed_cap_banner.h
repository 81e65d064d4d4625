#pragma once

// FreeSpeedCapBanner: the card that offers more speed once the free tunnel ran at its cap. A
// tap runs onTap, the small close button (key "free-speed-cap-dismiss") runs onDismiss. Its two
// lines are the user's language's ("free_speed_cap_line", "free_speed_cap_action"), with the
// free rate and the unlock speed as whole numbers.
//
//   FreeSpeedCapBanner::create({.onTap = upgrade, .onDismiss = hide, .rateMbps = 10, .unlockMbps = 400})

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

// The banner's first and second line in these texts.
std::pair<std::string, std::string> freeSpeedCapLines(const toolkit::l10n::Localizations& texts, std::int64_t rateMbps,
                                                       std::int64_t unlockMbps);

struct FreeSpeedCapBannerProps {
  toolkit::ui::KeyRef key;
  std::function<void()> onTap;
  std::function<void()> onDismiss;
  std::int64_t rateMbps = 10;
  std::int64_t unlockMbps = 400;
};

class FreeSpeedCapBanner final
    : public toolkit::ui::PropsWidget<FreeSpeedCapBanner, toolkit::ui::StatelessWidget, FreeSpeedCapBannerProps> {
 public:
  static constexpr const char* kKey = "free-speed-cap-banner";
  static constexpr const char* kDismissKey = "free-speed-cap-dismiss";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
