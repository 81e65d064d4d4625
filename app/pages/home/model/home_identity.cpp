/*
 * Takes a snapshot of the session and selection, and later compares the account part with freshly
 * read values; the selection is compared separately.
 */
#include "app/pages/home/model/home_identity.h"

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"

namespace korvel::app {

HomeIdentity HomeIdentity::capture(std::optional<std::string> serviceId, VPNProtocolType protocol) {
  return HomeIdentity{.signedIn = MyAPI::hasAccessToken(),
                      .scope = captureAccountRequestScope(MyApiAccountClient::instance()),
                      .accountRevision = MyAPI::accountRevision().value(),
                      .tokenOwner = MyAPI::_accessTokenOwner(MyAPI::accessToken),
                      .serviceId = std::move(serviceId),
                      .protocol = protocol};
}

bool HomeIdentity::accountCurrent() const {
  // A signed-in capture needs its scope current, while a signed-out one fails once a token exists.
  if (signedIn ? !scope.isCurrent() : MyAPI::hasAccessToken()) return false;
  // Both must match, so a changed revision fails even under the same token owner.
  return accountRevision == MyAPI::accountRevision().value() &&
         tokenOwner == MyAPI::_accessTokenOwner(MyAPI::accessToken);
}

}  // namespace korvel::app
