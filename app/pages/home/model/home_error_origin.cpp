#include "app/pages/home/model/home_error_origin.h"

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"

namespace korvel::app {

namespace {
bool tokenPresent() { return MyAPI::accessToken.has_value() && !MyAPI::accessToken->empty(); }
}  // namespace

HomeErrorOrigin HomeErrorOrigin::capture(HomeErrorOriginOptions options) {
  return HomeErrorOrigin{.notice = NoticeOrigin::capture(),
                         .scope = captureAccountRequestScope(MyApiAccountClient::instance()),
                         .signedIn = tokenPresent(),
                         .silent = options.silent};
}

bool HomeErrorOrigin::isCurrent() const {
  if (!notice.isCurrent()) return false;
  if (signedIn) return scope.isCurrent();
  return !tokenPresent();
}

}  // namespace korvel::app
