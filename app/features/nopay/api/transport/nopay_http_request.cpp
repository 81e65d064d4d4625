#include "app/features/nopay/api/transport/nopay_http_request.h"

#include <vector>

#include "lib/text/ascii_case.h"
#include "lib/text/percent_encoding.h"
#include "lib/text/url.h"

namespace korvel::app {

namespace {

// The base up to its query or fragment.
std::string_view withoutQuery(std::string_view base) {
  const std::size_t cut = base.find_first_of("?#");
  return cut == std::string_view::npos ? base : base.substr(0, cut);
}

}  // namespace

std::string NopayHttpRequest::uri() const {
  std::string uri(withoutQuery(base));
  uri += path;
  if (query && !query->empty()) {
    const std::vector<std::pair<std::string, std::string>> fields(query->begin(), query->end());
    return text::withQuery(std::move(uri), fields);
  }
  if (const std::optional<text::Url> parsed = text::Url::parse(base); parsed && parsed->query()) {
    uri += "?" + *parsed->query();
  }
  return uri;
}

std::string NopayHttpRequest::host() const {
  const std::optional<text::Url> parsed = text::Url::parse(uri());
  if (!parsed || !parsed->hasAuthority()) return {};
  return text::asciiLower(parsed->bareHost());
}

}  // namespace korvel::app
