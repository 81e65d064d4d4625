/*
 * Pairs the access token's owner text with the account revision and compares both again later, so
 * either one changing ends the capture.
 */
#include "app/services/notifications/inbox/store/inbox_cache_owner.h"

#include "app/services/api/my_api.h"

namespace korvel::app {

InboxCacheOwner InboxCacheOwner::capture() {
  return InboxCacheOwner(MyAPI::_accessTokenOwner(MyAPI::accessToken), MyAPI::accountRevision().value());
}

bool InboxCacheOwner::isCurrent() const {
  return MyAPI::accountRevision().value() == _accountRevision && MyAPI::_accessTokenOwner(MyAPI::accessToken) == _owner;
}

}  // namespace korvel::app
