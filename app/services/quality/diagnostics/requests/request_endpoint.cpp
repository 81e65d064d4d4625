/*
 * Reduces a URI to a path template by keeping known words and masking the rest. The path is cut
 * out first, without query or fragment, then split at the slashes and rebuilt segment by segment.
 * Masking is the default, so a new API word shows as ":param" until it joins the list.
 */
#include "app/services/quality/diagnostics/requests/request_endpoint.h"

#include <algorithm>
#include <array>

#include "lib/text/split.h"
#include "lib/text/url.h"

namespace korvel::app {

namespace {

// The words of the API's paths that say what an operation is; every other segment is an id
// or a value and is hidden.
constexpr std::array<std::string_view, 72> kOperationWords = {
    "api",        "account",   "auth",          "login",         "register",   "logout",    "refresh",
    "token",      "apple",     "google",        "oauth",         "orders",     "create",    "events",
    "subscriptions", "recurring", "trial",      "cancel",        "resume",     "services",  "active",
    "suspended",  "history",   "payments",      "verify",        "sessions",   "devices",   "invoices",
    "pricing",    "packages",  "locations",     "catalog",       "vpn",        "config",    "configs",
    "settings",   "notifications", "push",      "announcements", "support",    "tickets",   "zel",
    "assistant",  "autofix",   "split",         "intent",        "rules",      "protocols", "ports",
    "referral",   "bonus",     "slots",         "renew",         "restart",    "reinstall", "share",
    "invite",     "accept",    "decline",       "password",      "reset",      "forgot",    "email",
    "confirm",    "link",      "speed-check",   "lease",         "start",      "finish",    "feedback",
    "checkout",   "measurement-requests",
};

// Whole segments are compared, case included, so "Orders" and "orders2" are both masked. A word
// added to the list needs the array's size raised with it.
bool isOperationWord(std::string_view segment) {
  return std::find(kOperationWords.begin(), kOperationWords.end(), segment) != kOperationWords.end();
}

// The result points into storage or into uri, so both must outlive its use.
std::string_view pathOf(std::string_view uri, std::string& storage) {
  if (std::optional<text::Url> url = text::Url::parseReference(uri)) {
    // Kept in the caller's string because url ends with this block.
    storage = url->path();
    return storage;
  }
  // Not a URL: the text before any query or fragment.
  return uri.substr(0, uri.find_first_of("?#"));
}

}  // namespace

std::string requestEndpoint(std::string_view uri) {
  std::string storage;
  const std::string_view path = pathOf(uri, storage);
  std::string out;
  for (std::string_view segment : text::split(path, '/')) {
    // Leading, doubled and trailing slashes yield empty segments: "/api//orders/7/" becomes
    // "/api/orders/:param".
    if (segment.empty()) continue;
    out += '/';
    out += isOperationWord(segment) ? std::string(segment) : std::string(":param");
  }
  // An empty path, or one of slashes only, still gives a usable template.
  return out.empty() ? std::string("/") : out;
}

}  // namespace korvel::app
