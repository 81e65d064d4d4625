#pragma once

// GiftAccountEntry: the gifts entry of an account area (the settings page's account block): a
// full-width entry row with a gift badge, the title "gift_hub_title", the subtitle
// "gift_hub_subtitle" and a chevron; a tap calls onTap. The entry holds no state.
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
  static constexpr const char* kKey = "gift-account-entry";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
