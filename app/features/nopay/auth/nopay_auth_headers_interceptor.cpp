#include "app/features/nopay/auth/nopay_auth_headers_interceptor.h"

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

std::string_view pathOf(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme != std::string_view::npos) {
    const std::size_t slash = url.find('/', scheme + 3);
    url = slash == std::string_view::npos ? std::string_view() : url.substr(slash);
  }
  const std::size_t cut = url.find_first_of("?#");
  return cut == std::string_view::npos ? url : url.substr(0, cut);
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

void NopayAuthHeadersInterceptor::setHeaderSource(HeaderSource value) { source() = std::move(value); }
bool NopayAuthHeadersInterceptor::hasHeaderSource() { return static_cast<bool>(source()); }

bool NopayAuthHeadersInterceptor::isAuthenticationUrl(std::string_view url) {
  const std::string_view path = pathOf(url);
  return endsWith(path, "/sign-in") || endsWith(path, "/signup") || path.find("/oauth/") != std::string_view::npos;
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
