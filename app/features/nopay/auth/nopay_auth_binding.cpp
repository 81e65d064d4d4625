#include "app/features/nopay/auth/nopay_auth_binding.h"

#include <array>
#include <string>

#include "app/features/nopay/auth/nopay_auth_headers_interceptor.h"
#include "lib/text/url.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Task;

namespace {

// The path of a URL or reference; "" for text that is neither.
std::string pathOf(std::string_view uri) {
  const std::optional<text::Url> parsed = text::Url::parseReference(uri);
  return parsed ? parsed->path() : std::string();
}

}  // namespace

std::optional<NopayAuthMethod> NopayAuthBinding::methodOf(std::string_view path) {
  while (path.ends_with('/')) path.remove_suffix(1);
  if (path.ends_with("/sign-in")) return NopayAuthMethod::emailLogin;
  if (path.ends_with("/signup")) return NopayAuthMethod::emailSignup;
  // ".../oauth/<google|apple>/<mobile|desktop>"
  for (const std::string_view provider : {std::string_view("google"), std::string_view("apple")}) {
    for (const std::string_view client : {std::string_view("mobile"), std::string_view("desktop")}) {
      const std::string tail = "/oauth/" + std::string(provider) + "/" + std::string(client);
      if (path.ends_with(tail)) return provider == "apple" ? NopayAuthMethod::apple : NopayAuthMethod::google;
    }
  }
  return std::nullopt;
}

Task<http::Headers> NopayAuthBinding::headersFor(std::string uri) {
  const NopayAuthHeadersInterceptor::HeaderSource source = NopayAuthHeadersInterceptor::headerSource();
  if (!source || !methodOf(pathOf(uri))) co_return http::Headers();
  try {
    const toolkit::async::Future<http::Headers> headers = toolkit::async::timeout(source(), kHeaderWait);
    co_return co_await headers;
  } catch (...) {
    // A late or failing source: the sign-in goes on without the headers.
    co_return http::Headers();
  }
}

}  // namespace korvel::app
