/*
 * Handles an order answered with "gateway unavailable": shows a sheet of other ways to pay and
 * restarts the web checkout with the chosen one. scheduleGatewaySheet waits for a frame and calls
 * openGatewayUnavailableSheet, which gathers the alternatives, the one-time offer and its price,
 * then awaits the choice and hands it to payWithGatewayAlternative. `_gatewayUnavailable` ties the
 * steps together: it must be set before the sheet can open, and a choice counts only while it
 * still holds the same answer.
 */
#include "app/pages/subscription/rescue/gateway_alternatives.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <set>
#include <utility>

#include "app/pages/subscription/pricing/web_method_order.h"
#include "app/pages/subscription/pricing/web_methods.h"
#include "app/pages/subscription/pricing/web_plans.h"
#include "app/pages/subscription/promo/promo_requote.h"
#include "app/pages/subscription/slots/quantity_rules.h"
#include "app/pages/subscription/web_checkout/web_checkout.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::app {

namespace {

namespace ui = toolkit::ui;

constexpr const char* kOneTimeMode = "one_time";

// In the page's own language (the sheet opens over it).
PaymentMethodLabel translated(const toolkit::l10n::Localizations& texts, const PaymentMethodLabel& pair) {
  return {pair.first, texts.tr(pair.second)};
}

}  // namespace

void scheduleGatewaySheet(SubscriptionPageState& page) {
  ui::WidgetsBinding* binding = ui::WidgetsBinding::current();
  if (binding == nullptr) return;
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  // The page may close before the frame is drawn, so it is looked up again through the weak
  // pointer and the callback then does nothing.
  binding->addPostFrameCallback([weak](time::MonoTime) {
    if (std::shared_ptr<SubscriptionPageState> live = SubscriptionPageState::mountedPage(weak)) {
      openGatewayUnavailableSheet(live, "auto").future().ignore();
    }
  });
  // A post-frame callback does not cause a frame by itself; without this request an idle page
  // could leave the sheet waiting.
  binding->scheduleFrame();
}

toolkit::async::Task<void> openGatewayUnavailableSheet(std::shared_ptr<SubscriptionPageState> page, std::string kind) {
  if (!page->_gatewayUnavailable || page->_gatewaySheetOpen || page->_webBusy || !page->_consumerCurrent()) co_return;
  // A copy, because the page's field can be reset or replaced while the sheet is open. It is
  // compared with the field afterwards.
  const GatewayUnavailable answer = *page->_gatewayUnavailable;
  // Set before the first suspension, so a second call made meanwhile returns at the guard above.
  page->_gatewaySheetOpen = true;
  AppActionEvents::send("ui_action", {{"action", "gateway_sheet_opened"},
                                      {"kind", kind},
                                      {"method", answer.method},
                                      {"reason", answer.code}});
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(page->context());
  std::vector<PaymentMethodLabel> alternatives;
  for (const PaymentMethodLabel& pair : gatewayAlternatives(*page, answer)) {
    if (alternatives.size() == GatewayUnavailableSheet::kMostAlternatives) break;
    alternatives.push_back(translated(texts, pair));
  }
  std::optional<PaymentMethodLabel> oneTime = gatewayOneTimeSameMethod(*page, answer);
  if (oneTime) oneTime = translated(texts, *oneTime);
  std::optional<std::string> price = oneTime ? oneTimePriceText(*page) : std::nullopt;
  std::optional<GatewayUnavailableChoice> choice;
  try {
    const std::string failedKey = webMethodLabelKey(answer.method);
    // A label key equal to the method id means there is no text to look up, so the id itself is
    // shown.
    const std::string failedLabel = failedKey == answer.method ? failedKey : texts.tr(failedKey);
    toolkit::async::Future<std::optional<GatewayUnavailableChoice>> showing = showGatewayUnavailableSheet(
        page->context(), std::move(alternatives), answer.method, failedLabel, std::move(oneTime), std::move(price));
    choice = co_await showing;
  } catch (...) {
    // Without this reset an exception would leave the flag set, and the guard would refuse every
    // later sheet on this page.
    page->_gatewaySheetOpen = false;
    throw;
  }
  page->_gatewaySheetOpen = false;
  // A choice made for an older answer, or for a page already closed, is dropped without a
  // dismissal event.
  if (!page->mounted() || page->_gatewayUnavailable != answer) co_return;
  if (!choice) {
    AppActionEvents::send("ui_action",
                          {{"action", "gateway_sheet_dismissed"}, {"method", answer.method}, {"reason", answer.code}});
    // The held answer is kept after a dismissal, so the sheet can be opened again.
    page->rebuild();
    co_return;
  }
  toolkit::async::Task<void> paying = payWithGatewayAlternative(page, choice->method, choice->kind, choice->oneTime);
  co_await paying;
}

toolkit::async::Task<void> payWithGatewayAlternative(std::shared_ptr<SubscriptionPageState> page, std::string method,
                                                     std::string kind, bool oneTime) {
  if (page->_webBusy || !page->_gatewayUnavailable) co_return;
  // Copied before the rebuild below clears the field; `promoReleased` is still needed for the
  // requote.
  const GatewayUnavailable answer = *page->_gatewayUnavailable;
  AppActionEvents::send("ui_action", {{"action", "gateway_alternative_chosen"},
                                      {"kind", kind},
                                      {"method", method},
                                      {"source", answer.method},
                                      {"reason", answer.code}});
  page->rebuild([&] {
    page->_gatewayUnavailable.reset();
    page->_webMessage.reset();
    // Paying once rules out both recurring and trial, and marking the mode as chosen records it as
    // the user's decision. Any other alternative keeps the current mode.
    if (oneTime) {
      page->_webRecurring = false;
      page->_trialSelected = false;
      page->_webModeChosen = true;
      page->_webModeTouched = true;
      page->_ruSbpDefaultApplied = false;
    }
    page->_webMethod = method;
    // Marks the method as the user's, which keeps avoidDegradedDefault from replacing it.
    page->_webMethodTouched = true;
  });
  toolkit::async::Task<bool> requoting = requotePromoForCart(page, answer.promoReleased);
  // When the requote answers false no checkout starts, but the new method and mode stay on the
  // page.
  if (!co_await requoting) co_return;
  toolkit::async::Task<void> checkout = startWebCheckout(page);
  co_await checkout;
}

// Example: the page has a, b, c and d, a failed and c is degraded, leaving b and d. A suggestion
// of d narrows this to d; a suggestion of only c matches nothing, so b and d are both returned.
// The order is the page's, and the caller applies the limit on how many are shown.
std::vector<PaymentMethodLabel> gatewayAlternatives(const SubscriptionPageState& page, const GatewayUnavailable& answer) {
  const std::set<std::string> degraded = degradedWebMethods(page);
  std::vector<PaymentMethodLabel> candidates;
  for (const CheckoutMethod& method : webMethods(page)) {
    if (method.id == answer.method || degraded.contains(method.id)) continue;
    candidates.emplace_back(method.id, method.labelKey);
  }
  std::set<std::string> suggested;
  for (const GatewayAlternative& alternative : answer.alternatives) {
    if (alternative.mode != kOneTimeMode) suggested.insert(alternative.method);
  }
  if (suggested.empty()) return candidates;
  std::vector<PaymentMethodLabel> picked;
  std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(picked),
               [&](const PaymentMethodLabel& pair) { return suggested.contains(pair.first); });
  return picked.empty() ? candidates : picked;
}

std::optional<PaymentMethodLabel> gatewayOneTimeSameMethod(const SubscriptionPageState& page,
                                                           const GatewayUnavailable& answer) {
  // Only an explicit false rules the offer out; an unset `oneTimeAvailable` still lets the table
  // lookup decide.
  if (!page._webRecurring || !answer.subscribe || answer.oneTimeAvailable == false) return std::nullopt;
  const std::string id = answer.oneTimeMethod.value_or(answer.method);
  for (const CheckoutMethod& method : availableWebMethods(oneTimeWebMethodTable())) {
    if (method.id == id) return PaymentMethodLabel{method.id, method.labelKey};
  }
  return std::nullopt;
}

void recordGatewayAlternativeShown(const SubscriptionPageState& page, const GatewayUnavailable& answer) {
  // Uses the same test as the sheet, so the recorded state agrees with what the sheet offers as
  // long as the page's mode has not changed in between.
  const bool oneTimeOffered = gatewayOneTimeSameMethod(page, answer).has_value();
  AppActionEvents::send("ui_action", {{"action", "gateway_alternative_shown"},
                                      {"method", answer.method},
                                      {"reason", answer.code},
                                      {"state", oneTimeOffered ? "one_time_offered" : "other_methods"},
                                      {"subscribe", page._webRecurring}});
}

std::optional<std::string> oneTimePriceText(const SubscriptionPageState& page) {
  const std::optional<Pricing> plan = selectedWebPlan(page);
  if (!plan) return std::nullopt;
  const std::optional<double> price = text::realNumber(text::trim(plan->price));
  if (!price) return std::nullopt;
  const int count = oneTimeCount(page);
  // A count of zero or less is priced as one.
  const double total = *price * (count > 0 ? count : 1);
  char amount[64];
  const double cents = std::round(total * 100);
  // Whole amounts lose their decimals, tested on rounded cents so that floating-point noise does
  // not matter. 4.99 times 3 is 1497 cents and prints "14.97"; 5.00 times 2 is 1000 cents and
  // prints "10".
  if (std::fmod(cents, 100) == 0) {
    std::snprintf(amount, sizeof amount, "%.0f", cents / 100);
  } else {
    std::snprintf(amount, sizeof amount, "%.2f", total);
  }
  // With an empty currency the trim removes the space left after the amount.
  return std::string(text::trim(std::string(amount) + " " + plan->currency));
}

}  // namespace korvel::app
