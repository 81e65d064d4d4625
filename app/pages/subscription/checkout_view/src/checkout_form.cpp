/*
 * Builds parts of the checkout form from the subscription page's state and applies the taps on
 * them. The builders read the state and hand out callbacks that hold the page weakly, so a late
 * tap on a page that has gone does nothing. A callback calls one of the handlers here, which
 * changes several fields inside one rebuild, and the next build shows the outcome. The last three
 * functions only answer questions about the state and change nothing.
 */
#include "app/pages/subscription/checkout_view/checkout_form.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "app/pages/recurring_subscription/recurring_subscription_page.h"
#include "app/pages/subscription/pricing/checkout_country.h"
#include "app/pages/subscription/pricing/trial_in_play.h"
#include "app/pages/subscription/pricing/web_method_order.h"
#include "app/pages/subscription/pricing/web_methods.h"
#include "app/pages/subscription/promo/page_promo.h"
#include "app/pages/subscription/rescue/crypto_trial.h"
#include "app/pages/subscription/slots/quantity_rules.h"
#include "app/pages/subscription/start/page_start.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/pages/subscription/trial/page_trial.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/checkout/methods/checkout_method_grid.h"
#include "app/widgets/checkout/page_parts/crypto_only_note.h"
#include "app/widgets/checkout/page_parts/purchase_mode_toggle.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

using toolkit::async::Task;

bool offers(const std::vector<CheckoutMethod>& methods, const std::string& id) {
  return std::any_of(methods.begin(), methods.end(), [&](const CheckoutMethod& m) { return m.id == id; });
}

// A tap handler that reaches the page only while it is still mounted.
template <class F>
std::function<void()> onPage(SubscriptionPageState& page, F act) {
  // The reference is used only while the callback is being made. An action must use the page it is
  // passed and not capture one, or the mounted check is bypassed.
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  return [weak, act] {
    if (std::shared_ptr<SubscriptionPageState> live = SubscriptionPageState::mountedPage(weak)) act(*live);
  };
}

// The shared pointer keeps the page object alive across the waits, but not necessarily current, so
// that is asked again after the pushed page has closed and before the reload.
Task<void> openRecurringManagementTask(std::shared_ptr<SubscriptionPageState> page) {
  if (!page->_consumerCurrent()) co_return;
  toolkit::async::Future<std::any> closing = MyNavigator::pushToRight(
      page->context(), RecurringSubscriptionPage::kRouteName, RecurringSubscriptionPage::create({}));
  co_await closing;
  if (!page->_consumerCurrent()) co_return;
  Task<void> reloading = loadRecurringSubscription(page);
  co_await reloading;
}

}  // namespace

ui::WidgetPtr buildWebModeToggle(SubscriptionPageState& page, ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  return PurchaseModeToggle::create({.oneTimeLabel = texts.tr("one_time_purchase"),
                                     .recurringLabel = texts.tr("auto_renewal"),
                                     .recurring = page._webRecurring,
                                     .onOneTime = onPage(page, [](SubscriptionPageState& p) { chooseWebMode(p, false); }),
                                     .onRecurring = onPage(page, [](SubscriptionPageState& p) { chooseWebMode(p, true); }),
                                     .recurringKey = std::string("web-tab-subscribe")});
}

ui::WidgetPtr buildWebMethodGrid(SubscriptionPageState& page, ui::BuildContext& context) {
  (void)context;
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  return CheckoutMethodGrid::create({.methods = webMethods(page),
                                     .degraded = degradedWebMethods(page),
                                     .selected = page._webMethod,
                                     .onSelected =
                                         [weak](const std::string& id) {
                                           // Written out instead of using onPage because this
                                           // callback also receives the id of the tapped method.
                                           if (std::shared_ptr<SubscriptionPageState> live =
                                                   SubscriptionPageState::mountedPage(weak)) {
                                             pickWebMethod(*live, id);
                                           }
                                         },
                                     .busy = page._webBusy,
                                     .showSubtitles = effectiveCheckoutCountry(page) == "RU"});
}

ui::WidgetPtr buildCryptoOnlyNote(SubscriptionPageState& page, ui::BuildContext& context) {
  (void)context;
  if (page._inlineTrialOffer && !page._cryptoOnlyNoteRecorded) {
    // Builds repeat, so the flag is set at once to keep the next one from recording the offer
    // again.
    page._cryptoOnlyNoteRecorded = true;
    TrialOfferAnalytics::record("trial_offer_shown", TrialOffer::of(*page._inlineTrialOffer, page._checkoutCountry),
                                "purchase_page_card")
        .ignore();
  }
  // Stays empty for a one-time purchase, which gives the note no pay-once action: that mode is
  // what the action would switch to.
  std::function<void()> payOnce;
  if (page._webRecurring) payOnce = onPage(page, [](SubscriptionPageState& p) { payOnceWithCrypto(p); });
  return CryptoOnlyNote::create({.onPayOnce = std::move(payOnce)});
}

void chooseWebMode(SubscriptionPageState& page, bool recurring) {
  if (page._webBusy) return;
  if (!recurring) {
    // Choosing one-time gives up an accepted inline trial. This happens before the rebuild, so the
    // mode and method below are set on top of its changes.
    if (page._acceptedTrial && inlineTrialInForm(page)) payNowWithoutTrial(page, "purchase_mode_one_time");
    page._promoChosenOverTrial = false;
  }
  page.rebuild([&] {
    page._webModeChosen = true;
    page._webModeTouched = true;
    page._ruSbpDefaultApplied = false;
    page._webRecurring = recurring;
    const std::vector<CheckoutMethod> table =
        availableWebMethods(recurring ? subscriptionWebMethodTable() : oneTimeWebMethodTable());
    // The selected method stays if the new mode offers it; otherwise the first in the table takes
    // its place. This needs the table to hold at least one method.
    if (!offers(table, page._webMethod)) page._webMethod = table.front().id;
    // Runs once the mode and a method belonging to it are set, since both this step and the promo
    // sync work on the page as it stands.
    avoidDegradedDefault(page);
    syncLinkedPromoToTerm(page);
  });
}

void pickWebMethod(SubscriptionPageState& page, const std::string& methodId) {
  page.rebuild([&] {
    page._webMethod = methodId;
    page._webMethodTouched = true;
    page._gatewayUnavailable.reset();
    page._cryptomusPromptShown = false;
    // Comes after the new method is stored, so that the default is worked out for this pick and
    // not the previous one.
    syncRuSbpV1DefaultMode(page);
  });
}

void payOnceWithCrypto(SubscriptionPageState& page) {
  if (page._webBusy) return;
  if (page._inlineTrialOffer) {
    TrialOfferAnalytics::record("trial_offer_started", TrialOffer::of(*page._inlineTrialOffer, page._checkoutCountry),
                                "purchase_page_card")
        .ignore();
  }
  page.rebuild([&] {
    // Marks the mode as touched but not the method, although both change here; one mark is enough
    // for gatewayCheckoutTouchedOrInFlight.
    page._webModeTouched = true;
    page._ruSbpDefaultApplied = false;
    page._webRecurring = false;
    page._webMethod = "cryptomus";
    page._webMessage.reset();
  });
}

void changeWebQuantity(SubscriptionPageState& page, int quantity) {
  // With a minimum of 2, asking for 1 gives 2 and asking for 5 gives 5. There is no upper limit
  // here.
  page.rebuild([&] { page._webQuantity = std::max(quantity, webMinimumQuantity(page)); });
}

void openRecurringManagement(SubscriptionPageState& page, ui::BuildContext& context) {
  (void)context;
  openRecurringManagementTask(page.self()).ignore();
}

bool sharedGatewayAnother(const SubscriptionPageState& page) {
  // A web route that hasn't been decided yet counts as no, so the answer is false until it is
  // known.
  return page._sharedTier && page._webRoute.value_or(false) && page._webRecurring && sharedAutoRenew(page) &&
         page._sharedRecurring.has_value();
}

bool gatewayCheckoutTouchedOrInFlight(const SubscriptionPageState& page) {
  // A single sign is enough, and a running store purchase counts as well as a web one. The
  // subscription quantity isn't among the signs.
  return page._webBusy || page._storePurchasing || page._termPicked || page._webModeTouched || page._webMethodTouched ||
         !page._promoCode.empty() || page._appliedPromoCode.has_value() || page._promoTouched ||
         page._linkedPromoDismissed || page._oneTimeCountChoice.has_value();
}

bool isRuGatewayCheckout(const SubscriptionPageState& page) {
  const std::string country = effectiveGatewayTrialCountry(page);
  // A known country settles it whatever the method: "DE" gives false. Without one the method
  // decides, so "cryptomus" gives true and "stripe_applepay" false.
  if (!country.empty()) return country == "RU";
  return page._webMethod != "stripe_applepay";
}

}  // namespace korvel::app
