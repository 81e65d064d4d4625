#pragma once

// The building blocks the referral page's cards share: the card frame, the green notice and
// red error banners, the wide action button (filled or outlined, the same action either
// way), and the value-over-caption columns of the tier card.
//
//   referralBanner(notice, KorvelPalette::success, key)      // 14% fill, 40% border
//   referralAction({.icon = AppIcons::share, .text = t.tr("referral_share"), .onTap = share, .filled = true})

#include <functional>
#include <string>

#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

inline constexpr toolkit::ui::Color kReferralGreen{0xFF3DDC84};
inline constexpr toolkit::ui::Color kReferralRed{0xFFE5484D};
inline constexpr toolkit::ui::Color kReferralGrey{0xFF8A97B3};

toolkit::ui::WidgetPtr referralCard(toolkit::ui::WidgetPtr child, toolkit::ui::KeyRef key = nullptr);

toolkit::ui::WidgetPtr referralBanner(const std::string& text, toolkit::ui::Color color, toolkit::ui::KeyRef key);

struct ReferralActionLook {
  toolkit::ui::KeyRef key;
  toolkit::ui::IconData icon;
  std::string text;
  std::function<void()> onTap;
  bool filled = false;
};
toolkit::ui::WidgetPtr referralAction(ReferralActionLook spec);

// A value in large type over its caption, centred (the tier card's counts and rates).
toolkit::ui::WidgetPtr referralStat(const std::string& value, const std::string& caption,
                                    toolkit::ui::KeyRef key = nullptr, double valueSize = 18);

// A tappable element of the page: a tap runs `onTap`, and so does activating it with a
// remote control (TvFocusable). Without an action it is not activatable.
toolkit::ui::WidgetPtr referralTappable(toolkit::ui::KeyRef key, std::function<void()> onTap,
                                        toolkit::ui::WidgetPtr child);

// An element key of the page.
toolkit::ui::KeyRef referralKey(const std::string& name);

}  // namespace korvel::app
