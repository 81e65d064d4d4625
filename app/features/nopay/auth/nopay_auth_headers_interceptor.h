#pragma once

// NopayAuthHeadersInterceptor: the API client's second interceptor. Sign-in, sign-up and
// identity-provider sign-in requests (NopayAuthBinding::methodOf) carry the test drive's
// headers, waited for at most 2 s; a header the request already carries is never replaced.
// Every other request, and every request while the header source is empty, goes on
// unchanged; the interceptor never fails a request.
//
//   client.addInterceptor(std::make_shared<NopayAuthHeadersInterceptor>());
//   NopayAuthHeadersInterceptor::setHeaderSource([headers] { return headers->forAuth(); });
//
// The header source is one process-wide slot, filled once by the test drive's start-up
// (NopayBindingHeaders::install) and never emptied. Runs on the app's event loop.

#include <functional>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/http/headers.h"
#include "platform/toolkit/http/interceptor.h"

namespace korvel::app {

class NopayAuthHeadersInterceptor final : public toolkit::http::Interceptor {
 public:
  // The headers to add to a sign-in or sign-up request (possibly none).
  using HeaderSource = std::function<toolkit::async::Future<toolkit::http::Headers>()>;
  static void setHeaderSource(HeaderSource source);
  static bool hasHeaderSource();
  // The slot's content (empty until filled).
  static HeaderSource headerSource();

  toolkit::async::Task<toolkit::http::RequestAction> onRequest(toolkit::http::RequestOptionsPtr options,
                                                              toolkit::http::HttpClient client) override;
};

}  // namespace korvel::app
