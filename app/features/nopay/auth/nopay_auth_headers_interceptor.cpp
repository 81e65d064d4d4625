#include "app/features/nopay/auth/nopay_auth_headers_interceptor.h"

#include "lib/text/url.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/http/http_client.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Task;

namespace {

NopayAuthHeadersInterceptor::HeaderSource& source() {
  static auto* value = new NopayAuthHeadersInterceptor::HeaderSource;  // process-wide, never freed
  return *value;
}

// The URL's path; "" for text that is no URL.
std::string pathOf(std::string_view url) {
  const std::optional<text::Url> parsed = text::Url::parseReference(url);
  return parsed ? parsed->path() : std::string();
}

}  // namespace

void NopayAuthHeadersInterceptor::setHeaderSource(HeaderSource value) { source() = std::move(value); }
bool NopayAuthHeadersInterceptor::hasHeaderSource() { return static_cast<bool>(source()); }

bool NopayAuthHeadersInterceptor::isAuthenticationUrl(std::string_view url) {
  const std::string path = pathOf(url);
  return path.ends_with("/sign-in") || path.ends_with("/signup") || path.find("/oauth/") != std::string::npos;
}

Task<http::RequestAction> NopayAuthHeadersInterceptor::onRequest(http::RequestOptionsPtr options, http::HttpClient) {
  const HeaderSource current = source();
  if (!current || !isAuthenticationUrl(options->url())) co_return http::RequestAction::next();
  std::optional<toolkit::async::Future<http::Headers>> bound = current();
  if (!bound) co_return http::RequestAction::next();
  http::Headers headers;
  try {
    headers = co_await toolkit::async::timeout(std::move(*bound), kHeaderWait);
  } catch (...) {
    // Late or failed headers: the request goes on without them.
    co_return http::RequestAction::next();
  }
  for (const auto& [name, value] : headers.entries()) {
    if (!options->headers.contains(name)) options->headers.add(name, value);
  }
  co_return http::RequestAction::next();
}

}  // namespace korvel::app
