#pragma once

// DraxoOwnedAuthorization: the right to call one service's Draxo endpoints with a fixed
// Authorization value, issued within an account scope. It is current while its scope and
// the issuing call's own test hold and the access token is still the one it was issued for.

#include <memory>
#include <string>

#include "app/services/call_results/account_request_scope.h"

namespace korvel::app {

class DraxoOwnedAuthorization {
 public:
  DraxoOwnedAuthorization(AccountRequestScope scope, CurrencyTest ownerTest, std::string issuedForToken,
                          std::string authorization, std::string serviceId);

  const AccountRequestScope& scope() const { return _scope; }
  const CurrencyTest& ownerTest() const { return _ownerTest; }
  const std::string& issuedForToken() const { return _issuedForToken; }
  // The Authorization header value its requests carry.
  const std::string& authorization() const { return _authorization; }
  const std::string& serviceId() const { return _serviceId; }

  // The scope is current and the owner test passes; an error in either gives false.
  bool originalScopeIsCurrent() const;
  // originalScopeIsCurrent and the access token is still the one at issue.
  bool isCurrent() const;
  // Throws DraxoAuthorizationSuperseded when the scope is gone, or
  // DraxoOwnedAuthorizationChanged when only the access token rotated.
  void _requireCurrent() const;

 private:
  AccountRequestScope _scope;
  CurrencyTest _ownerTest;
  std::string _issuedForToken;
  std::string _authorization;
  std::string _serviceId;
};

using DraxoOwnedAuthorizationPtr = std::shared_ptr<const DraxoOwnedAuthorization>;

}  // namespace korvel::app
