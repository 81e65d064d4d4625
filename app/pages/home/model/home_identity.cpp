#include "app/pages/home/model/home_identity.h"

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"

namespace korvel::app {

namespace {
bool tokenPresent() { return MyAPI::accessToken.has_value() && !MyAPI::accessToken->empty(); }
}  // namespace

HomeIdentity HomeIdentity::capture(std::optional<std::string> serviceId, VPNProtocolType protocol) {
  return HomeIdentity{.signedIn = tokenPresent(),
                      .scope = captureAccountRequestScope(MyApiAccountClient::instance()),
                      .accountRevision = MyAPI::accountRevision().value(),
                      .tokenOwner = MyAPI::_accessTokenOwner(MyAPI::accessToken),
                      .serviceId = std::move(serviceId),
                      .protocol = protocol};
}

bool HomeIdentity::accountCurrent() const {
  if (signedIn ? !scope.isCurrent() : tokenPresent()) return false;
  return accountRevision == MyAPI::accountRevision().value() &&
         tokenOwner == MyAPI::_accessTokenOwner(MyAPI::accessToken);
}

}  // namespace korvel::app
