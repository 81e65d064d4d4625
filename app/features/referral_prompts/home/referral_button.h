#pragma once

// ReferralButton (key "home-referral-button"): the home screen's way to the referral page,
// between the gift button and the announcements bell. While somebody is signed in (an
// access token is held) a round 48 by 48 button with a group-add icon, a small accent dot at
// its top-right corner, the tooltip "referral_title" and the TV focus ring, which pushes the
// referral page; signed out, nothing. It follows every change of the account revision.
//
//   ReferralButton::create({})

#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct ReferralButtonProps {
  toolkit::ui::KeyRef key;
};

class ReferralButton final
    : public toolkit::ui::PropsWidget<ReferralButton, toolkit::ui::StatefulWidget, ReferralButtonProps> {
 public:
  static constexpr const char* kKey = "home-referral-button";
  static constexpr double kSide = 48;
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
