#include "app/features/nopay/auth/nopay_auth_headers_interceptor.h"

#include "app/features/nopay/auth/nopay_auth_binding.h"
#include "platform/toolkit/http/http_client.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Task;

namespace {

NopayAuthHeadersInterceptor::HeaderSource& slot() {
  static auto* value = new NopayAuthHeadersInterceptor::HeaderSource;  // process-wide, never freed
  return *value;
}

}  // namespace

void NopayAuthHeadersInterceptor::setHeaderSource(HeaderSource source) { slot() = std::move(source); }
bool NopayAuthHeadersInterceptor::hasHeaderSource() { return static_cast<bool>(slot()); }
NopayAuthHeadersInterceptor::HeaderSource NopayAuthHeadersInterceptor::headerSource() { return slot(); }

Task<http::RequestAction> NopayAuthHeadersInterceptor::onRequest(http::RequestOptionsPtr options, http::HttpClient) {
  if (!hasHeaderSource()) co_return http::RequestAction::next();
  const Task<http::Headers> wanted = NopayAuthBinding::headersFor(options->url());
  const http::Headers headers = co_await wanted;
  for (const auto& [name, value] : headers.entries()) {
    if (!options->headers.contains(name)) options->headers.add(name, value);
  }
  co_return http::RequestAction::next();
}

}  // namespace korvel::app
