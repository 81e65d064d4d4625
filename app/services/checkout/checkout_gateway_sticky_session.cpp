#include "app/services/checkout/checkout_gateway_sticky_session.h"

#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

std::string countryCode(const std::string& text) { return text::asciiUpper(text::trim(text)); }

}  // namespace

CheckoutGatewayStickySession& CheckoutGatewayStickySession::instance() {
  static auto* session = new CheckoutGatewayStickySession();
  return *session;
}

void CheckoutGatewayStickySession::recordServerConfirmation(int accountRevision, const std::string& checkoutCountry,
                                                            const std::string& clientId) {
  const std::string id(text::trim(clientId));
  const bool repeat =
      _revision == accountRevision && (id.empty() || _clientId.empty() || id == _clientId);
  _revision = accountRevision;
  _clientId = id;
  const std::string country = countryCode(checkoutCountry);
  // An empty country in a repeated confirmation keeps the one confirmed before.
  if (!country.empty() || !repeat) _country = country;
}

bool CheckoutGatewayStickySession::hasConfirmationFor(int accountRevision, const std::string& clientId) const {
  if (_revision != accountRevision) return false;
  const std::string id(text::trim(clientId));
  return id.empty() || _clientId.empty() || id == _clientId;
}

std::string CheckoutGatewayStickySession::confirmedCountryFor(int accountRevision, const std::string& clientId) const {
  return hasConfirmationFor(accountRevision, clientId) ? _country : std::string();
}

std::string CheckoutGatewayStickySession::effectiveCheckoutCountry(int accountRevision, const std::string& clientId,
                                                                   bool accountAllowsGateway,
                                                                   const std::string& accountCountry,
                                                                   bool stickyApplies) const {
  if (!accountAllowsGateway && stickyApplies) {
    std::string confirmed = confirmedCountryFor(accountRevision, clientId);
    if (!confirmed.empty()) return confirmed;
  }
  return countryCode(accountCountry);
}

void CheckoutGatewayStickySession::reset() {
  _revision.reset();
  _clientId.clear();
  _country.clear();
}

}  // namespace korvel::app
