#pragma once

// The API's base addresses as text: the built-in ones made from the host settings, and the
// URL arithmetic the request path needs (which known base a URL lies under, moving a URL
// from one base to another, the origin class used in request diagnostics).
//
//   BuiltInBases b = BuiltInBases::from(ApiHostSettings{});
//   b.primary == "https://api.korvelvpn.test/api"
//   matchingBase("https://api.korvelvpn.test/api/health", known) == b.primary
//   replaceBase(url, b.primary, b.fallback)

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/api_base/api_host_settings.h"

namespace korvel::app {

struct BuiltInBases {
  std::string primary;
  std::string fallback;
  std::string mirror;
  // "ru", "ru1", "ru2", "ru3": each on the site-mirror domain, then on the fallback domain.
  std::vector<std::string> regional;

  static BuiltInBases from(const ApiHostSettings& hosts);
  // primary, fallback, mirror, then the regional bases; empty ones left out.
  std::vector<std::string> all() const;
};

// The base with its trailing "/" characters removed.
std::string trimBase(std::string_view base);

// The first of `known` whose scheme, host and port equal the URL's and whose path equals
// the URL's or continues after a "/". A URL with user information matches nothing.
std::optional<std::string> matchingBase(std::string_view url, const std::vector<std::string>& known);

// The URL moved from `from` to `to`: scheme, host and port of `to`, its path followed by
// the rest of the URL's path after `from`'s path, query and fragment kept.
std::string replaceBase(std::string_view url, std::string_view from, std::string_view to);

// The host of a URL, or "" when it has none.
std::string hostOf(std::string_view url);

// Appends the items of `more` that are not yet in `list`, in order.
void appendUnique(std::vector<std::string>& list, const std::vector<std::string>& more);

}  // namespace korvel::app
