#pragma once

// NopayAuthBinding: which of the app's backend requests are sign-ins, and the test drive's
// headers for them.
//
//   methodOf("/api/sign-in/")             == NopayAuthMethod::emailLogin   (trailing "/" dropped)
//   methodOf("/api/signup")               == NopayAuthMethod::emailSignup
//   methodOf("/api/oauth/apple/desktop")  == NopayAuthMethod::apple        (google likewise;
//                                                                            mobile or desktop)
//   Headers h = co_await NopayAuthBinding::headersFor(uri);                 // possibly empty
//
// headersFor asks the header source (the slot of NopayAuthHeadersInterceptor) only for a
// sign-in request, and waits at most 2 s for it: a slow or failing source gives no headers,
// and the request goes on without them.

#include <optional>
#include <string_view>

#include "app/features/nopay/auth/nopay_auth_method.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/http/headers.h"

namespace korvel::app {

class NopayAuthBinding {
 public:
  static constexpr time::Duration kHeaderWait = std::chrono::seconds(2);

  // The kind of a sign-in path, or none.
  static std::optional<NopayAuthMethod> methodOf(std::string_view path);
  // The headers for a request to `uri` (a URL or a reference); never fails.
  static toolkit::async::Task<toolkit::http::Headers> headersFor(std::string uri);
};

}  // namespace korvel::app
