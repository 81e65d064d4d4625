#include "app/services/call_results/account_request_guards.h"

#include <string_view>

#include "lib/text/percent_encoding.h"

namespace korvel::app {

namespace {

using toolkit::http::RequestOptions;

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The URL's path part: without query and fragment.
std::string_view pathPart(std::string_view url) {
  const std::size_t cut = url.find_first_of("?#");
  return cut == std::string_view::npos ? url : url.substr(0, cut);
}

// The result of a currency-test mark, `absent` when the mark is missing or not a test.
bool markTest(const RequestOptions& options, const char* mark, bool absent) {
  const CurrencyTest* test = toolkit::http::extraValue<CurrencyTest>(options.extra, mark);
  if (test == nullptr || !*test) return absent;
  return (*test)();
}

bool fixedAuthorizationMatches(const RequestOptions& options, const std::any& mark) {
  const DraxoOwnedAuthorizationPtr* held = std::any_cast<DraxoOwnedAuthorizationPtr>(&mark);
  if (held == nullptr || *held == nullptr) return false;
  const DraxoOwnedAuthorization& authorization = **held;
  if (!authorization.isCurrent()) return false;
  if (options.method != "POST") return false;
  const std::string url = options.url();
  const std::string_view path = pathPart(url);
  const std::string prefix = "/services/" + text::percentEncodeComponent(authorization.serviceId()) + "/draxo/";
  if (!endsWith(path, prefix + "challenge") && !endsWith(path, prefix + "enroll")) return false;
  const std::string* value = nullptr;
  int count = 0;
  for (const auto& [name, headerValue] : options.headers.entries()) {
    if (!toolkit::http::Headers::sameName(name, "authorization")) continue;
    ++count;
    value = &headerValue;
  }
  return count == 1 && *value == authorization.authorization();
}

}  // namespace

bool _inboxRequestIsCurrent(const RequestOptions& options) { return markTest(options, kInboxOwnerGuardMark, true); }

bool _accountRequestIsCurrent(const RequestOptions& options) {
  auto fixed = options.extra.find(kDraxoFixedAuthorizationMark);
  if (fixed != options.extra.end() && !fixedAuthorizationMatches(options, fixed->second)) return false;
  if (!_inboxRequestIsCurrent(options)) return false;
  return markTest(options, kAccountOwnerGuardMark, true);
}

}  // namespace korvel::app
