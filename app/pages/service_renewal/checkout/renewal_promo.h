#pragma once

// The promo codes of the renewal page: quotes bound to the page's cart key, the promo field's
// reports, and the linked code that comes back after a term or method change.
//
//   PromoCodeField::create({..., .quoteRequest = [page](const std::string& code) {
//                              return renewalPromoQuote(page, code); },
//                           .onApplied = [&page](const PromoApplyEvent& e) { _onPromoApplied(page, e); },
//                           .onDropped = [&page] { _onPromoDropped(page); }});

#include <memory>
#include <string>

#include "app/pages/service_renewal/state/service_renewal_state.h"
#include "app/services/call_results/data_or_failure.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

// The request gets the test that the page is still current, the request still the newest and
// the cart key unchanged, and must return the quote.
using RenewalPromoRequest =
    std::function<toolkit::async::Future<DataOrFailure<PromoQuote>>(CurrencyTest stillWanted)>;

// Runs `request` for the present cart key while `_consumerCurrent`; else a completed failure
// with the message "account_superseded".
toolkit::async::Future<DataOrFailure<PromoQuote>> _ownedPromoRequest(ServiceRenewalState& page,
                                                                     RenewalPromoRequest request);
// quotePromo of the code for the page's cart ("renewal" mode, the service id), through
// _ownedPromoRequest: what the promo field is given as its quote request.
toolkit::async::Future<DataOrFailure<PromoQuote>> renewalPromoQuote(std::shared_ptr<ServiceRenewalState> page,
                                                                    std::string code);

void _onPromoApplied(ServiceRenewalState& page, const PromoApplyEvent& event);
void _onPromoDropped(ServiceRenewalState& page);

}  // namespace korvel::app
