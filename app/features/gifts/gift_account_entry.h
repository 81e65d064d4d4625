#pragma once

// GiftAccountEntry (key "account-gifts"): the gifts entry of an account area (the settings
// page's account block, shown only to a signed-in user): one row at most 420 wide with a round
// gift badge, the title "gift_combined_banner_title", below it the subtitle
// "gift_combined_banner_subtitle" in at most two lines, and a chevron. The whole row is one
// control in the TV focus ring; a tap calls onTap. The entry holds no state.
//
//   GiftAccountEntry::create({.onTap = [this] { openGifts("account"); }, .inAccount = true,
//                             .horizontalPadding = 16})

#include <functional>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct GiftAccountEntryProps {
  toolkit::ui::KeyRef key;
  std::function<void()> onTap;
  // Shown in an account context (the settings page): a bordered card of its own.
  bool inAccount = false;
  // The side padding around the entry.
  double horizontalPadding = 16;
};

class GiftAccountEntry final
    : public toolkit::ui::PropsWidget<GiftAccountEntry, toolkit::ui::StatelessWidget, GiftAccountEntryProps> {
 public:
  static constexpr const char* kKey = "account-gifts";
  static constexpr double kMaxWidth = 420;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
