// The renewal page's promo codes: quotes owned by the page's cart, and the field's reports.

#include "app/pages/service_renewal/checkout/renewal_promo.h"

#include <cstdint>
#include <utility>

#include "app/services/checkout/promo/calls/quote_promo.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "lib/text/number_text.h"

namespace korvel::app {

// Ties a promo quote to the cart it was asked for, and turns the promo field's reports into events
// and page state. renewalPromoQuote captures the account scope, method and pricing id, then hands
// the call to _ownedPromoRequest, which stamps a new token on the page and gives the call a test
// of whether its answer is still wanted. That test fails once the page is gone, the account
// changes, a newer quote starts or the cart key differs. The reports do nothing when the account
// is no longer current.
toolkit::async::Future<DataOrFailure<PromoQuote>> _ownedPromoRequest(ServiceRenewalState& page,
                                                                     RenewalPromoRequest request) {
  const RenewalToken token = newRenewalToken();
  // Replaced before the account test, so even a request refused below makes an earlier quote
  // unwanted.
  page._promoRequestToken = token;
  const std::string cartKey = page._promoCartKey();
  if (!page._consumerCurrent()) {
    return toolkit::async::makeReadyFuture(
        DataOrFailure<PromoQuote>::expected("account_superseded", std::string("account_superseded")));
  }
  // Held weakly: a quote still in flight does not keep a closed page alive, and the test answers
  // false once the page is gone.
  std::weak_ptr<toolkit::ui::StateBase> weak = page.weak_from_this();
  CurrencyTest stillWanted = [weak, token, cartKey] {
    std::shared_ptr<ServiceRenewalState> state = ServiceRenewalState::mountedPage(weak);
    return state != nullptr && state->_consumerCurrent() && state->_promoRequestToken == token &&
           state->_promoCartKey() == cartKey;
  };
  return request(std::move(stillWanted));
}

toolkit::async::Future<DataOrFailure<PromoQuote>> renewalPromoQuote(std::shared_ptr<ServiceRenewalState> page,
                                                                    std::string code) {
  const AccountRequestScope scope = *page->_consumerAccount;
  const std::string cartKey = page->_promoCartKey();
  const std::string method = page->_method;
  const std::string pricingId = page->_pricingId();
  // A service id that does not read as a whole number gives no value, and the quote then goes out
  // without promoServiceId.
  const std::optional<std::uint64_t> serviceId = text::wholeNumber(page->props().serviceId);
  return _ownedPromoRequest(*page, [=](CurrencyTest stillWanted) -> toolkit::async::Future<DataOrFailure<PromoQuote>> {
    return quotePromo({.scope = scope,
                       .cartKey = cartKey,
                       .code = code,
                       .isWanted = std::move(stillWanted),
                       .paymentMethod = method,
                       .pricingId = pricingId,
                       .promoMode = std::string("renewal"),
                       .promoServiceId = serviceId ? std::optional<std::int64_t>(static_cast<std::int64_t>(*serviceId))
                                                   : std::nullopt});
  });
}

void _onPromoApplied(ServiceRenewalState& page, const PromoApplyEvent& event) {
  if (!page._consumerCurrent()) return;
  json::Json properties{{"action", event.ok ? "promo_applied" : "promo_refused"},
                        {"kind", event.kind},
                        {"source", event.source},
                        {"ok", event.ok}};
  if (!event.ok) properties["reason"] = event.reason.value_or("");
  properties["pricing_id"] = page._pricingId();
  properties["method"] = page._method;
  properties["screen"] = "service_renewal_page";
  AppActionEvents::send("ui_action", properties);
  // A refusal is reported with its reason but leaves the code applied earlier, and its kind, in
  // place.
  if (!event.ok) return;
  page.rebuild([&] {
    page._appliedPromoCode = event.code;
    page._promoKind = event.kind;
  });
}

void _onPromoDropped(ServiceRenewalState& page) {
  if (!page._consumerCurrent()) return;
  AppActionEvents::send("ui_action", {{"action", "promo_dropped"},
                                      {"kind", page._promoKind},
                                      {"source", "requote"},
                                      {"pricing_id", page._pricingId()},
                                      {"method", page._method},
                                      {"screen", "service_renewal_page"}});
  // _linkedPromo stays set, so a later load does not put the dropped linked code back: apply fills
  // the field only while _linkedPromo is empty.
  page.rebuild([&] {
    page._promoCode.clear();
    page._promoQuote.reset();
    page._appliedPromoCode.reset();
  });
}

}  // namespace korvel::app
