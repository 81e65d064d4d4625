#pragma once

// The parts the renewal page's two layouts share: the values derived from the state at each
// rebuild, the controls' wiring to the page's flows, and the elements both layouts show (the
// automatic renewal offer card, the term buttons, the referral balance switch, the promo code
// field, the notice banner and the error line).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/pages/service_renewal/state/service_renewal_state.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/painting/text/style/font_weight.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app::renewal_view {

// The status colours of the design.
inline constexpr toolkit::ui::Color kActiveGreen{0xFF78D6A2};
inline constexpr toolkit::ui::Color kSuspendedAmber{0xFFFFB86B};
inline constexpr toolkit::ui::Color kWarningOrange{0xFFFFA24D};
inline constexpr toolkit::ui::Color kNoticeTeal{0xFF4FD1C5};

toolkit::ui::KeyRef key(const std::string& name);
toolkit::ui::WidgetPtr label(std::string text, toolkit::ui::Color color, double size,
                             toolkit::ui::FontWeight weight = toolkit::ui::FontWeight::w400, toolkit::ui::KeyRef k = {});

// The derived values of one rebuild.
struct Derived {
  // The effective action ("" without info).
  std::string action;
  // "pay" with web checkout.
  bool payHere = false;
  // "pay", "gateway", "apple" or "google".
  bool checkoutAction = false;
  // The referral balance pays the whole price.
  bool balanceCoversAll = false;
};
Derived derive(const ServiceRenewalState& page);

// The label key of the method with that id, empty when none has it.
std::string methodLabelKey(const std::vector<CheckoutMethod>& methods, const std::string& id);
// `amount` with exactly two decimals.
std::string twoDecimals(double amount);
// The option's price, tidied, a blank and its currency.
std::string optionPrice(const RenewalOption& option);
// The promo quote's checkout total (its total without one) in major units with two decimals,
// a blank and its checkout currency (its currency without one).
std::string promoTotal(const PromoQuote& quote);

// Runs `change` on the page while it is mounted.
std::function<void()> onPage(const ServiceRenewalState& page, std::function<void(ServiceRenewalState&)> change);

// The first-charge sentence of an automatic renewal.
std::string firstChargeText(const ServiceRenewalState& page, const SubscribeOffer& offer,
                            const toolkit::l10n::Localizations& texts, const std::string& locale);
// The offer card ("renewal-autorenew-offer").
toolkit::ui::WidgetPtr autoRenewOffer(ServiceRenewalState& page, const SubscribeOffer& offer,
                                      const toolkit::l10n::Localizations& texts, const std::string& locale);
// The one-time term buttons ("renewal-term-" and the pricing id), with the heading on the full
// page and the new paid-until line.
toolkit::ui::WidgetList termButtons(ServiceRenewalState& page, const ServiceRenewalInfo& info, bool heading,
                                    const toolkit::l10n::Localizations& texts, const std::string& locale);
// The referral balance switch (hidden by itself at a balance of 0).
toolkit::ui::WidgetPtr referralSwitch(ServiceRenewalState& page);
// The promo code field of the page's cart.
toolkit::ui::WidgetPtr promoField(ServiceRenewalState& page);
// The notice banner ("renewal-options-refreshed-banner").
toolkit::ui::WidgetPtr noticeBanner(const std::string& notice);
// The error text and "retry".
toolkit::ui::WidgetList errorLine(ServiceRenewalState& page, const std::string& error,
                                  const toolkit::l10n::Localizations& texts);
// A text button that starts a flow of the page.
toolkit::ui::WidgetPtr textButton(ServiceRenewalState& page, const std::string& label, const char* keyName,
                                  std::function<void(ServiceRenewalState&)> action);

// The main button's label key for a checkout action.
std::string mainButtonKey(const ServiceRenewalState& page, const Derived& derived);

// The renewal's flows started from the controls (fire and forget: each checks currency).
void startLoad(ServiceRenewalState& page);
void startPaymentNotCompleted(ServiceRenewalState& page);
void startAct(ServiceRenewalState& page);
void startSubscribe(ServiceRenewalState& page);
void startOpenSubscribe(ServiceRenewalState& page);

// The sheet's column (one element per section).
toolkit::ui::WidgetPtr buildSheet(ServiceRenewalState& page, toolkit::ui::BuildContext& context);
// The full page.
toolkit::ui::WidgetPtr buildPage(ServiceRenewalState& page, toolkit::ui::BuildContext& context);

}  // namespace korvel::app::renewal_view
