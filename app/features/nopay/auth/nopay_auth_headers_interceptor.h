#pragma once

// NopayAuthHeadersInterceptor: the API client's second interceptor. While a test drive is
// bound, sign-in ("/sign-in"), sign-up ("/signup") and identity-provider sign-in requests
// ("/oauth/<provider>/desktop" and the like) carry the test drive's own headers, waited for
// at most 2 s; a header the request already carries is never replaced. Every other request,
// and every request while no test drive is bound, goes on unchanged.
//
//   client.addInterceptor(std::make_shared<NopayAuthHeadersInterceptor>());
//   NopayAuthHeadersInterceptor::setHeaderSource([] { return engine.boundHeaders(); });
//
// The header source is the test drive engine's: none while no test drive is bound (and
// until the engine sets it). Runs on the app's event loop.

#include <functional>
#include <optional>
#include <string_view>

#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/http/headers.h"
#include "platform/toolkit/http/interceptor.h"

namespace korvel::app {

class NopayAuthHeadersInterceptor final : public toolkit::http::Interceptor {
 public:
  static constexpr time::Duration kHeaderWait = std::chrono::seconds(2);

  // The bound test drive's headers; none while no test drive is bound.
  using HeaderSource = std::function<std::optional<toolkit::async::Future<toolkit::http::Headers>>()>;
  static void setHeaderSource(HeaderSource source);
  static bool hasHeaderSource();

  // Whether a request URL is a sign-in, sign-up or identity-provider sign-in.
  static bool isAuthenticationUrl(std::string_view url);

  toolkit::async::Task<toolkit::http::RequestAction> onRequest(toolkit::http::RequestOptionsPtr options,
                                                              toolkit::http::HttpClient client) override;
};

}  // namespace korvel::app
