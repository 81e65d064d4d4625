#pragma once

// TrialWelcomeBanner: the full-screen welcome for a signed-in account without a service,
// with the window trial offer. On a dark background, scrolling when it does not fit, at most
// kMaxWidth wide and at least the available height less 34 tall: the product word and a
// circular close button ("trial-offer-close", tooltip "trial_welcome_close"), the logo in a
// 94-pixel circle, a badge, the title, the terms, three benefit rows, the primary button
// ("trial-offer-primary"), the note under it, the test drive's extra action when given, a
// divider, for the trial only the hint "trial_welcome_onetime_hint" with the outlined choice
// "trial_welcome_onetime_cta" ("trial-offer-buy-once"), and last the outlined choice
// "trial_welcome_later" ("trial-offer-defer").
//
// Trial form: badge "trial_welcome_badge", title "trial_welcome_title", the trial terms
// (TrialTerms), primary "store_try_free", note trialCancelText. Crypto-only form (the offer's
// checkout country pays with crypto only): badge "crypto_only_badge", title
// "crypto_only_welcome_title", the crypto-only note, primary "crypto_only_pay_once", the
// how-to-pay-with-crypto block instead of the note, and no buy-once choice.
//
// After its first frame, while still shown, it calls onShown once. Every choice is the
// caller's.
//
//   TrialWelcomeBanner::create({.offer = *offer, .onPrimary = openTrial, .onBuyOnce = buyOnce,
//                               .onLater = later, .onClose = close, .onShown = recordShown});

#include <functional>

#include "app/services/checkout/trial_offer.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct TrialWelcomeBannerProps {
  toolkit::ui::KeyRef key;
  TrialOffer offer;
  // The free test drive's extra action under the primary button; null: none.
  toolkit::ui::WidgetPtr extraAction;
  std::function<void()> onPrimary;
  std::function<void()> onBuyOnce;
  std::function<void()> onLater;
  std::function<void()> onClose;
  std::function<void()> onShown;
};

class TrialWelcomeBanner final
    : public toolkit::ui::PropsWidget<TrialWelcomeBanner, toolkit::ui::StatefulWidget, TrialWelcomeBannerProps> {
 public:
  static constexpr const char* kCloseKey = "trial-offer-close";
  static constexpr const char* kPrimaryKey = "trial-offer-primary";
  static constexpr const char* kBuyOnceKey = "trial-offer-buy-once";
  static constexpr const char* kLaterKey = "trial-offer-defer";
  static constexpr const char* kProductWord = "KORVELVPN";
  static constexpr double kMaxWidth = 560;
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// The trial terms block: a rounded box with "trial_terms_cancel_gateway" and the
// "trial_terms_then_gateway" line of the offer, each after an icon.
struct TrialTermsProps {
  toolkit::ui::KeyRef key;
  TrialOffer offer;
};

class TrialTerms final : public toolkit::ui::PropsWidget<TrialTerms, toolkit::ui::StatelessWidget, TrialTermsProps> {
 public:
  static constexpr const char* kKey = "trial-terms";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
