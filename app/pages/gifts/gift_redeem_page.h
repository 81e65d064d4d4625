#pragma once

// Implemented in redeem/gift_redeem_page.cpp: this folder holds only the pages' declarations, which their
// openers (the shell, the settings page, the home gift button) include, and nothing that
// includes back into them.
//
// GiftRedeemPage (route "Gift Redeem Page"): where the holder of a gift code sees the gift's
// card and turns the gift into a VPN service of their own. The card is public; the claim asks
// a signed-out user to sign in (the code stays pending meanwhile), checks the gift against the
// signed-in account (the preview), warns when the account bought it itself, lets the user
// choose the country and city from the location catalogue, and activates the gift only when
// the user presses activate on the step that names the place. While the backend still
// settles the gift ("gift_activation_pending") the activation is tried again every
// pendingRetryEvery, at most kMaxAttempts times in all. Success clears the pending code,
// asks refreshVpnList to reload the account's services, and ends on a confirmation that
// leads back to the home screen.
//
//   MyNavigator::pushToRight(context, GiftRedeemPage::kRouteName, GiftRedeemPage::create({.code = code}));
//
// Steps: loading -> card -> location -> activating -> done. Every result that arrives after
// the page has gone is dropped. Keys: "gift-redeem-page", "gift-redeem-error",
// "gift-redeem-claim-error", "gift-claim", "gift-activate", "gift-redeem-success",
// "gift-redeem-to-vpns", and the own-gift dialog's "gift-own-cancel" and "gift-own-ok".

#include <functional>
#include <string>

#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct GiftRedeemPageProps {
  toolkit::ui::KeyRef key;
  // As the opener has it; the page normalises it (GiftCode::normalize) where it can.
  std::string code;
  bool fromLink = true;
};

class GiftRedeemPage final
    : public toolkit::ui::PropsWidget<GiftRedeemPage, toolkit::ui::StatefulWidget, GiftRedeemPageProps> {
 public:
  static constexpr const char* kRouteName = "Gift Redeem Page";
  static constexpr const char* kTitleKey = "gift_redeem_title";
  static constexpr int kMaxAttempts = 12;
  // Above this layout width the card and the text stand side by side.
  static constexpr double kWideLayout = 900;

  static constexpr const char* kPageKey = "gift-redeem-page";
  static constexpr const char* kErrorKey = "gift-redeem-error";
  static constexpr const char* kClaimErrorKey = "gift-redeem-claim-error";
  static constexpr const char* kClaimKey = "gift-claim";
  static constexpr const char* kActivateKey = "gift-activate";
  static constexpr const char* kSuccessKey = "gift-redeem-success";
  static constexpr const char* kToVpnsKey = "gift-redeem-to-vpns";
  static constexpr const char* kOwnCancelKey = "gift-own-cancel";
  static constexpr const char* kOwnOkKey = "gift-own-ok";
  static constexpr const char* kLaterKey = "gift-redeem-later";
  static constexpr const char* kRetryKey = "gift-redeem-retry";

  // Run after a successful activation, not awaited, its failure ignored. By default it asks
  // the active-services cache for a refresh, which makes the home screen reload.
  static std::function<toolkit::async::Future<void>()> refreshVpnList;
  // The wait between activation attempts while the backend still settles the gift.
  static time::Duration pendingRetryEvery;

  // The code every request uses: normalised, else as given.
  std::string code() const;

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
