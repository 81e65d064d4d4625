#include "app/services/call_results/draxo_owned_authorization.h"

#include "app/services/call_results/account_request_superseded.h"

namespace korvel::app {

DraxoOwnedAuthorization::DraxoOwnedAuthorization(AccountRequestScope scope, CurrencyTest ownerTest,
                                                 std::string issuedForToken, std::string authorization,
                                                 std::string serviceId)
    : _scope(std::move(scope)),
      _ownerTest(std::move(ownerTest)),
      _issuedForToken(std::move(issuedForToken)),
      _authorization(std::move(authorization)),
      _serviceId(std::move(serviceId)) {}

bool DraxoOwnedAuthorization::originalScopeIsCurrent() const {
  try {
    return _scope.isCurrent() && (!_ownerTest || _ownerTest());
  } catch (...) {
    return false;
  }
}

bool DraxoOwnedAuthorization::isCurrent() const {
  if (!originalScopeIsCurrent()) return false;
  const std::optional<std::string> token = _scope.state().accessToken();
  return token.has_value() && *token == _issuedForToken;
}

void DraxoOwnedAuthorization::_requireCurrent() const {
  if (!originalScopeIsCurrent()) throw DraxoAuthorizationSuperseded();
  if (!isCurrent()) throw DraxoOwnedAuthorizationChanged();
}

}  // namespace korvel::app
