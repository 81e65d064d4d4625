#pragma once

// GiftHomeButton (key "home-gift-button"): the home screen's way to the gifts. While the
// account is signed in (an access token is held) a round gift icon button with the tooltip
// "gift_nav_title", in the TV focus ring, that pushes the gifts page as a page of its own;
// signed out, nothing. It follows every change of the account revision.
//
//   GiftHomeButton::create({})

#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct GiftHomeButtonProps {
  toolkit::ui::KeyRef key;
};

class GiftHomeButton final
    : public toolkit::ui::PropsWidget<GiftHomeButton, toolkit::ui::StatefulWidget, GiftHomeButtonProps> {
 public:
  static constexpr const char* kKey = "home-gift-button";
  static constexpr double kSide = 48;
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
