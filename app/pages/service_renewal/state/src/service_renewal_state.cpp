// The renewal page state's basics (handles, currency, redraw, texts) and its derived values.

#include "app/pages/service_renewal/state/service_renewal_state.h"

#include <algorithm>
#include <utility>

#include "app/pages/subscription/pricing/web_method_order.h"
#include "app/services/api/my_api.h"
#include "app/services/checkout/promo/pending_promo.h"
#include "app/services/checkout/referral/referral_money.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// A price text read as a decimal number; 0 when it is not one.
double priceNumber(const std::string& price) { return text::realNumber(text::trim(price)).value_or(0); }

}  // namespace

std::shared_ptr<ui::StateBase> ServiceRenewalPage::createState() const { return std::make_shared<ServiceRenewalState>(); }

ServiceRenewalState::ServiceRenewalState() = default;

ServiceRenewalState::~ServiceRenewalState() = default;

// The cast needs no check because `this` is a ServiceRenewalState already. shared_from_this needs
// an existing shared owner, which createState provides through make_shared, so this cannot be
// called from the constructor.
std::shared_ptr<ServiceRenewalState> ServiceRenewalState::self() {
  return std::static_pointer_cast<ServiceRenewalState>(shared_from_this());
}

// The handle may outlive the page, so it is locked first and the mounted flag read second. The
// downcast is unchecked: pass a weak handle that came from a ServiceRenewalState and from no other
// state type.
std::shared_ptr<ServiceRenewalState> ServiceRenewalState::mountedPage(const std::weak_ptr<ui::StateBase>& weak) {
  std::shared_ptr<ui::StateBase> state = weak.lock();
  if (!state || !state->mounted()) return nullptr;
  return std::static_pointer_cast<ServiceRenewalState>(state);
}

// The test captures a weak handle, so a backend call that holds it for long does not keep a closed
// page alive. A page that is gone or unmounted answers false.
CurrencyTest ServiceRenewalState::consumerTest() {
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  return [weak] {
    std::shared_ptr<ServiceRenewalState> page = mountedPage(weak);
    return page != nullptr && page->_consumerCurrent();
  };
}

CurrencyTest ServiceRenewalState::actionTest(RenewalToken action) {
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  return [weak, action = std::move(action)] {
    std::shared_ptr<ServiceRenewalState> page = mountedPage(weak);
    // Tokens are compared by pointer, not by the number they hold, which is 0 in each of them.
    // Once `_actionToken` holds a newer token, the tests made for older actions answer false.
    return page != nullptr && page->_consumerCurrent() && page->_actionToken == action;
  };
}

void ServiceRenewalState::rebuild(const std::function<void()>& change) {
  if (mounted()) {
    setState(change);
  } else if (change) {
    change();
  }
}

std::string ServiceRenewalState::pageLanguage() const {
  std::shared_ptr<const toolkit::l10n::Localizations> texts;
  // The lookup wants a mutable context, hence the const_cast in a const method. It is made only
  // while mounted; otherwise the language comes from MyAPI.
  if (mounted()) texts = ui::Localizations::maybeOf(const_cast<ServiceRenewalState*>(this)->context());
  std::string code = text::trimmedAsciiLower(texts ? texts->languageCode() : MyAPI::languageCode());
  // Cuts at the first separator of either style: "pt-BR" is lowered to "pt-br" and becomes "pt". A
  // code that is empty after the cut ends as "en".
  if (const std::size_t cut = code.find_first_of("-_"); cut != std::string::npos) code.resize(cut);
  return code.empty() ? std::string("en") : code;
}

std::string ServiceRenewalState::text(const std::string& key) const {
  std::shared_ptr<const toolkit::l10n::Localizations> texts;
  if (mounted()) texts = ui::Localizations::maybeOf(const_cast<ServiceRenewalState*>(this)->context());
  return texts ? texts->tr(key) : MyAPI::tr(key);
}

bool ServiceRenewalState::_consumerCurrent() const {
  // The mounted test comes first, so that the account and the props behind it are consulted for a
  // living page and not for a closed one.
  if (!mounted() || !_consumerAccount || !_consumerAccount->isCurrentNativeSession()) return false;
  const CurrencyTest& callerTest = props().isCurrent;
  return !callerTest || callerTest();
}

int ServiceRenewalState::_accountRevision() const {
  return _consumerAccount ? _consumerAccount->expectedAccountRevision() : MyAPI::accountRevision().value();
}

std::string ServiceRenewalState::_effectiveAction() const {
  if (!_info) return "";
  // Both a wish to pay and the backend's canPay are needed. With `_payOnce` set and canPay false,
  // "gateway" stays "gateway".
  if (_info->renewalAction == "gateway" && (props().forcePay || _payOnce) && _info->canPay) return "pay";
  return _info->renewalAction;
}

// The pointer goes stale when `_info` is replaced, so fetch it again after a load instead of
// keeping it across a wait.
const RenewalOption* ServiceRenewalState::_option() const {
  if (!_info || _info->options.empty()) return nullptr;
  const std::string& wanted = _selectedPricingId ? *_selectedPricingId : _info->pricingId;
  for (const RenewalOption& option : _info->options) {
    if (option.pricingId == wanted) return &option;
  }
  // A chosen id that a reload no longer offers ends here, at the first option, and not at the
  // info's own pricing id.
  return &_info->options.front();
}

std::string ServiceRenewalState::_pricingId() const {
  if (const RenewalOption* option = _option()) return option->pricingId;
  // An info without options still has a pricing id of its own, so an order can name a term.
  return _info ? _info->pricingId : std::string();
}

bool ServiceRenewalState::_otherTerm() const {
  const RenewalOption* option = _option();
  // `_info` can be read without a test here, because a non-null option comes from it.
  return option != nullptr && option->pricingId != _info->pricingId;
}

std::string ServiceRenewalState::_promoCartKey() const {
  // Takes the account revision of this moment, not the page's captured one, so a quote stops
  // matching once the account changes. For revision 7, service 42 and PayPal the key reads
  // "7|42|renew-1m|paypal".
  return std::to_string(MyAPI::accountRevision().value()) + "|" + props().serviceId + "|" + _pricingId() + "|" +
         _method;
}

PromoQuotePtr ServiceRenewalState::_validPromo() const {
  // A mismatch hides the quote without clearing it. A user who switches the method and then
  // switches back gets the same quote again, as long as it has not expired.
  if (!_promoQuote || _promoQuote->cartKey() != _promoCartKey() || _promoQuote->code() != _promoCode ||
      _promoQuote->expired()) {
    return nullptr;
  }
  return _promoQuote;
}

bool ServiceRenewalState::_promoFromLink() const {
  if (_promoDropped) return false;
  return !_linkedPromo.empty() && _linkedPromo == _promoCode;
}

double ServiceRenewalState::_bonusTotal() const {
  // A quote counts in cents while the option and info prices are decimal texts: a total of 399
  // becomes 3.99. The quote wins over both because it holds the reduced price.
  if (const PromoQuotePtr promo = _validPromo()) return static_cast<double>(promo->total()) / 100.0;
  if (const RenewalOption* option = _option()) return priceNumber(option->price);
  if (!_info) return 0;
  return priceNumber(_info->totalPrice ? *_info->totalPrice : _info->price);
}

double ServiceRenewalState::_bonusApplied() const {
  // One failed condition makes the amount's `use` flag false, whatever the switch shows. An info
  // in euros, for example, takes nothing from the balance.
  const bool use = _useBalance && _gatewayAllowed && _info && _info->canPay && _info->currency == "USD" &&
                   !_pricingId().empty();
  return referralBonusAmount(use, _referralBalance, _bonusTotal());
}

bool ServiceRenewalState::_russianMethods() const { return pageLanguage() == "ru" || _checkoutCountry == "RU"; }

std::vector<CheckoutMethod> ServiceRenewalState::_methods() const {
  return orderWebMethods(availableWebMethods(oneTimeWebMethodTable()), /*googlePay=*/false, _russianMethods(),
                         _checkoutCountry == "RU");
}

const SubscribeOffer* ServiceRenewalState::_offer() const {
  // Web checkout must be allowed here, while `_storeOffer` needs it refused, so at most one of the
  // two offers exists at a time.
  if (!_info || !_info->subscribeOffer || _effectiveAction() != "pay" || !_gatewayAllowed) return nullptr;
  return &*_info->subscribeOffer;
}

bool ServiceRenewalState::_showOffer() const {
  return _offer() != nullptr && !_awaitingPayment && !_renewed && !_subscribed && !_subscribeMode;
}

// Starts from the app's own table and keeps what the offer names, so an id the table lacks cannot
// appear. No offer, or one with an empty method list, restricts nothing.
std::vector<CheckoutMethod> ServiceRenewalState::_subMethods() const {
  std::vector<CheckoutMethod> allowed;
  const SubscribeOffer* offer = _offer();
  for (const CheckoutMethod& method : subscriptionWebMethodTable()) {
    if (offer == nullptr || offer->methods.empty() ||
        std::find(offer->methods.begin(), offer->methods.end(), method.id) != offer->methods.end()) {
      allowed.push_back(method);
    }
  }
  return orderWebMethods(availableWebMethods(allowed), /*googlePay=*/false, _russianMethods(),
                         _checkoutCountry == "RU");
}

// Tries the user's pick, then the subscription term as long as the one-time term, then the first.
// With "renew-1m" chosen and no pick, this finds "sub-1m". A pick the offer no longer has falls
// through to the later steps.
const RenewalOption* ServiceRenewalState::_subOption() const {
  const SubscribeOffer* offer = _offer();
  if (offer == nullptr || offer->options.empty()) return nullptr;
  if (_subPricingId) {
    for (const RenewalOption& option : offer->options) {
      if (option.pricingId == *_subPricingId) return &option;
    }
  }
  if (const RenewalOption* oneTime = _option()) {
    for (const RenewalOption& option : offer->options) {
      if (option.months() == oneTime->months()) return &option;
    }
  }
  return &offer->options.front();
}

const SubscribeOffer* ServiceRenewalState::_storeOffer() const {
  if (!_info || !_info->subscribeOffer || _effectiveAction() != "pay" || _gatewayAllowed ||
      !_info->subscribeOffer->store || _awaitingPayment || _renewed) {
    return nullptr;
  }
  return &*_info->subscribeOffer;
}

// ---- The controls' choices

void _restoreLinkedPromoIfDropped(ServiceRenewalState& page) {
  // Fills an empty field only, so a code the user typed is not overwritten.
  if (!page._promoDropped && !page._linkedPromo.empty() && page._promoCode.empty()) page._promoCode = page._linkedPromo;
}

void chooseRenewalTerm(ServiceRenewalState& page, const std::string& pricingId) {
  if (page._busy || page._awaitingPayment) return;
  // Compares with the resolved option and not with `_selectedPricingId`, so tapping the
  // preselected term while nothing has been chosen is ignored as well.
  if (const RenewalOption* option = page._option(); option != nullptr && option->pricingId == pricingId) return;
  page.rebuild([&] {
    page._selectedPricingId = pricingId;
    // The quote was made for the former term. A method change leaves it in place instead and
    // relies on the cart key.
    page._promoQuote.reset();
    _restoreLinkedPromoIfDropped(page);
  });
}

void chooseRenewalMethod(ServiceRenewalState& page, const std::string& methodId) {
  if (methodId == page._method) return;
  page.rebuild([&] {
    page._method = methodId;
    _restoreLinkedPromoIfDropped(page);
  });
}

void editRenewalPromoCode(ServiceRenewalState& page, const std::string& code) {
  page.rebuild([&] {
    page._promoCode = code;
    // An unset `_appliedPromoCode` also compares unequal, and resetting it again does no harm.
    if (page._appliedPromoCode != code) page._appliedPromoCode.reset();
    if (code.empty()) {
      page._promoDropped = true;
      // Forgetting the stored link is not waited for, so the field redraws at once.
      PromoLinks::clear().ignore();
    }
  });
}

void takeRenewalPromoQuote(ServiceRenewalState& page, PromoQuotePtr quote) {
  // A quote can arrive after the page closed or the account changed; it is then dropped and the
  // former quote stays as it was.
  if (!page._consumerCurrent()) return;
  page.rebuild([&] { page._promoQuote = std::move(quote); });
}

void setRenewalUseBalance(ServiceRenewalState& page, bool use) {
  page.rebuild([&] { page._useBalance = use; });
}

void closeRenewalSubscribe(ServiceRenewalState& page) {
  page.rebuild([&] {
    page._subscribeMode = false;
    // The error line is shared with the one-time renewal, so a failed subscription's text must not
    // follow the user back there.
    page._error.reset();
  });
}

void chooseRenewalSubMethod(ServiceRenewalState& page, const std::string& methodId) {
  page.rebuild([&] { page._subMethod = methodId; });
}

void chooseRenewalSubTerm(ServiceRenewalState& page, const std::string& pricingId) {
  if (page._busy || page._awaitingPayment) return;
  page.rebuild([&] { page._subPricingId = pricingId; });
}

}  // namespace korvel::app
