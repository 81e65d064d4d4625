/*
 * Captures the notice origin, request scope and token presence together, then tests them against
 * the present session.
 */
#include "app/pages/home/model/home_error_origin.h"

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"

namespace korvel::app {

HomeErrorOrigin HomeErrorOrigin::capture(HomeErrorOriginOptions options) {
  return HomeErrorOrigin{.notice = NoticeOrigin::capture(),
                         .scope = captureAccountRequestScope(MyApiAccountClient::instance()),
                         .signedIn = MyAPI::hasAccessToken(),
                         .silent = options.silent};
}

bool HomeErrorOrigin::isCurrent() const {
  if (!notice.isCurrent()) return false;
  // The scope decides only for a signed-in capture; a signed-out one ends as soon as a token
  // appears.
  if (signedIn) return scope.isCurrent();
  return !MyAPI::hasAccessToken();
}

}  // namespace korvel::app
