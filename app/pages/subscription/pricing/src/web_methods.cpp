/*
 * Decides which web payment methods the page offers, in what order and under which label, and when
 * a Russian method is paid once instead of by subscription. `orderedWebMethods` takes the table
 * that `_webRecurring` selects and sorts it by checkout country and language; `webMethods` then
 * moves the degraded ones to the end, and the selected label is looked up in that result. Nothing
 * is cached, so a change to the page shows in the next call. `syncRuSbpV1DefaultMode` is the one
 * function here that writes to the page, and by flipping `_webRecurring` it also swaps the table
 * the others read.
 */
#include "app/pages/subscription/pricing/web_methods.h"

#include <algorithm>

#include "app/pages/subscription/pricing/checkout_country.h"
#include "app/pages/subscription/pricing/trial_in_play.h"
#include "app/pages/subscription/pricing/web_method_order.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/checkout/checkout_open_policy.h"
#include "lib/text/trimmed_lower.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace {


// The texts the page is drawn in; none for a page outside a tree.
std::shared_ptr<const toolkit::l10n::Localizations> pageTexts(const SubscriptionPageState& page) {
  // The context is asked for only while the page is mounted; on null the callers fall back to the
  // texts and language of `MyAPI`.
  if (!page.mounted()) return nullptr;
  return toolkit::ui::Localizations::maybeOf(page.context());
}

std::string translated(const SubscriptionPageState& page, const std::string& key) {
  const std::shared_ptr<const toolkit::l10n::Localizations> texts = pageTexts(page);
  return texts ? texts->tr(key) : MyAPI::tr(key);
}

bool contains(const std::vector<CheckoutMethod>& methods, std::string_view id) {
  return std::any_of(methods.begin(), methods.end(), [&](const CheckoutMethod& m) { return m.id == id; });
}

}  // namespace

std::string pageLanguageCode(const SubscriptionPageState& page) {
  const std::shared_ptr<const toolkit::l10n::Localizations> texts = pageTexts(page);
  std::string code = text::trimmedAsciiLower(texts ? texts->languageCode() : MyAPI::languageCode());
  // Only the primary language matters for the order: "pt-BR" is lowered to "pt-br" and cut to
  // "pt", while a plain "ru" has no separator and stays whole.
  if (const std::size_t cut = code.find_first_of("-_"); cut != std::string::npos) code.resize(cut);
  return code;
}

std::vector<CheckoutMethod> orderedWebMethods(const SubscriptionPageState& page) {
  const std::vector<CheckoutMethod>& table =
      page._webRecurring ? subscriptionWebMethodTable() : oneTimeWebMethodTable();
  return orderCheckoutWebMethods(availableWebMethods(table), effectiveCheckoutCountry(page), /*googlePay=*/false,
                                 pageLanguageCode(page));
}

std::set<std::string> degradedWebMethods(const SubscriptionPageState& page) {
  const AccountInfo* info = checkoutInfo(page);
  // Without readable account info no method counts as degraded, so the order stays as it was.
  if (!info) return {};
  const std::vector<std::string>& ids =
      page._webRecurring ? info->unavailableSubscriptionMethods() : info->unavailableMethods();
  return {ids.begin(), ids.end()};
}

std::vector<CheckoutMethod> webMethods(const SubscriptionPageState& page) {
  std::vector<CheckoutMethod> ordered = orderedWebMethods(page);
  const std::set<std::string> degraded = degradedWebMethods(page);
  if (degraded.empty()) return ordered;
  // Degraded methods stay in the list and can still be chosen. The partition has to be stable to
  // keep the country order within both halves: stripe_card, paypal, payssion_sbp_ru with a
  // degraded stripe_card becomes paypal, payssion_sbp_ru, stripe_card. The front is therefore
  // healthy unless all of them are degraded.
  std::stable_partition(ordered.begin(), ordered.end(),
                        [&](const CheckoutMethod& m) { return !degraded.contains(m.id); });
  return ordered;
}

std::string webMethodLabel(const SubscriptionPageState& page, std::string_view methodId) {
  const std::string key = webMethodLabelKey(methodId);
  // `webMethodLabelKey` hands an unknown id back unchanged; such an id is shown as it is and not
  // looked up as a translation key.
  return key == methodId ? key : translated(page, key);
}

std::string selectedWebMethodLabel(const SubscriptionPageState& page) {
  // The search covers just the current mode's methods, so a `_webMethod` that exists only in the
  // other mode's table gives an empty label.
  for (const CheckoutMethod& m : webMethods(page)) {
    if (m.id == page._webMethod) return translated(page, m.labelKey);
  }
  return "";
}

bool ruSbpV1DefaultEnabled(const SubscriptionPageState& page) {
  if (page._checkoutAccountInfo) {
    // A failed answer carries no switch: the default stays on, as the account info reads it.
    const AccountInfo* info = checkoutInfo(page);
    return info == nullptr || info->ruSbpV1Default();
  }
  const CheckoutOpenPolicy& policy = CheckoutOpenPolicy::instance();
  if (!MyAPI::auth() || !policy.ruSbpV1Default()) return true;
  // The remembered switch counts only for the account revision it was stored under; after a change
  // of revision the default is on again until account info arrives.
  if (policy.ruSbpV1DefaultRevision() == MyAPI::accountRevision().value()) return *policy.ruSbpV1Default();
  return true;
}

bool cartSupportsOneTimeGateway(const SubscriptionPageState& page) {
  const SubscriptionPageProps& props = page.props();
  // A payment already under way fixes the answer before the cart is looked at, and its order's own
  // flag outranks the flag on the payment.
  if (props.pendingPayment) {
    if (props.pendingPayment->order) return !props.pendingPayment->order->subscription;
    return !props.pendingPayment->subscription;
  }
  if (props.initialUpgradeFromQuantity || page._upgradeFromQuantity) return false;
  // Several personal locations fit a one-time payment only when each is named in the props:
  // quantity 3 with three locations passes, quantity 3 with one location does not.
  if (!page._sharedTier && page._webQuantity > 1 &&
      page._webQuantity != static_cast<int>(props.locations.size())) {
    return false;
  }
  return true;
}

// Works in both directions: it turns a subscription into a one-time payment while the default is
// on, and undoes that once the default is off. `_ruSbpDefaultApplied` records that the switch was
// made here, so a one-time mode that came about otherwise is left alone. Repeated calls with the
// same inputs change nothing more.
void syncRuSbpV1DefaultMode(SubscriptionPageState& page) {
  const SubscriptionPageProps& props = page.props();
  const bool nopayOneTime = props.nopayCheckout && props.nopayCheckout->oneTime;
  // `_webModeTouched` is set once the entry or the user fixed the payment mode.
  if (page._webModeTouched || props.pendingPayment || page._sharedTier || cryptoOnly(page) || nopayOneTime ||
      explicitTrialRequested(page)) {
    return;
  }
  const bool enabled = ruSbpV1DefaultEnabled(page);
  if (enabled && isRuV1DefaultWebMethod(page._webMethod) && cartSupportsOneTimeGateway(page)) {
    if (page._webRecurring) {
      page._webRecurring = false;
      page._trialSelected = false;
      page._ruSbpDefaultApplied = true;
    }
    return;
  }
  // While the default is on, moving to a method it does not cover, such as payssion_sberpay_ru,
  // does not bring the subscription back.
  if (enabled || !page._ruSbpDefaultApplied) return;
  const std::vector<CheckoutMethod> subscription = availableWebMethods(subscriptionWebMethodTable());
  const bool inSubscription = contains(subscription, page._webMethod);
  // A picked method that exists only for one-time payment, such as payssion_tbank_ru, would vanish
  // from the subscription list, so the user's pick wins and the mode stays.
  if (page._webMethodTouched && !inSubscription) return;
  page._ruSbpDefaultApplied = false;
  // Must be set before `webMethods` is called below, which would otherwise list the one-time
  // methods.
  page._webRecurring = true;
  if (!inSubscription) {
    const std::vector<CheckoutMethod> methods = webMethods(page);
    page._webMethod = page._gatewayMethodInitialized && !methods.empty() ? methods.front().id : subscription.front().id;
  }
}

}  // namespace korvel::app
