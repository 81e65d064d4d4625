#pragma once

// AutofixCard: the home screen's offer to trouble-shoot the selected service. In the error
// tone, at most 420 wide (key "autofix-card"): a round badge with the wireless-error icon,
// the title ("autofix_card_title_connect" when connecting fails, else
// "autofix_card_title_traffic"; bold, two lines at most), unless compact the subtitle
// "autofix_card_subtitle" (three lines at most), the shared close button (28, key
// "autofix-card-dismiss") at the end of the row and, centred below, the button
// "autofix_card_button" (at least 160 x 40, key "autofix-card-fix", in the TV focus ring).
// Compact: no subtitle, and the badge, title and close button centred on one line.
//
//   AutofixCard::create({.key = ValueKey("autofix-card-" + id), .connect = true,
//                        .fix = open, .dismiss = wave, .shown = once, .compact = compact})
//
// Reported once really visible as a shown notice (reason "vpn_connect_failed" or
// "vpn_no_traffic", severity "error", presentation "banner", screen "HomePage"), and only
// while the signed-in account's revision is still the one read when the card's state was
// made; then `shown` runs. The home screen keys each card by its service, so another service
// gets a new state and so a new account revision.

#include <functional>
#include <memory>
#include <string>

#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct AutofixCardProps {
  toolkit::ui::KeyRef key;
  // The offer is about connects that fail (true) or a live tunnel without traffic (false).
  bool connect = true;
  // Opens the trouble-shooter for the service.
  std::function<void()> fix;
  // Waves the offer away.
  std::function<void()> dismiss;
  // Runs once the card was really seen.
  std::function<void()> shown;
  // The home screen's compact card layout.
  bool compact = false;
};

class AutofixCard final : public toolkit::ui::PropsWidget<AutofixCard, toolkit::ui::StatefulWidget, AutofixCardProps> {
 public:
  static constexpr const char* kKey = "autofix-card";
  static constexpr const char* kDismissKey = "autofix-card-dismiss";
  static constexpr const char* kFixKey = "autofix-card-fix";
  static constexpr double kMaxWidth = 420;
  static constexpr double kCloseSide = 28;
  static constexpr double kButtonMinWidth = 160;
  static constexpr double kButtonMinHeight = 40;

  // The shown notice's reason: "vpn_connect_failed" or "vpn_no_traffic".
  static const char* noticeReason(bool connect) { return connect ? "vpn_connect_failed" : "vpn_no_traffic"; }
  // The title's key.
  static const char* titleKey(bool connect) {
    return connect ? "autofix_card_title_connect" : "autofix_card_title_traffic";
  }

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
