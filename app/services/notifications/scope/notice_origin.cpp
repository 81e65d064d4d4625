/*
 * Copies the API client's account state into a NoticeOrigin and later compares that copy with the
 * live state. Revision and owner are compared first, and the sign-in state at capture then decides
 * what else must hold.
 */
#include "app/services/notifications/scope/notice_origin.h"

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"

namespace korvel::app {

NoticeOrigin NoticeOrigin::capture() {
  NoticeOrigin origin;
  origin.accountRevision = MyAPI::accountRevision().value();
  origin.accountOwner = MyAPI::_accessTokenOwner(MyAPI::accessToken);
  origin.signedOut = !MyAPI::hasAccessToken();
  // Stays empty for a signed-out origin; isCurrent answers from the signedOut branch before it
  // would look at scope.
  if (!origin.signedOut) origin.scope = captureAccountRequestScope(MyApiAccountClient::instance());
  return origin;
}

bool NoticeOrigin::isCurrent() const {
  if (accountRevision != MyAPI::accountRevision().value()) return false;
  if (accountOwner != MyAPI::_accessTokenOwner(MyAPI::accessToken)) return false;
  if (signedOut) return !MyAPI::hasAccessToken();
  return scope.has_value() && scope->isCurrent();
}

}  // namespace korvel::app
