// The blocked-site fallback notification: a tap opens the product web site's page about
// blocked sites, naming the blocked host when it is a plain host name.

#include <algorithm>

#include "app/services/notifications/notifier/local_notifier.h"
#include "app/services/notifications/notifier/notifier_state.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/services/site/site_host_settings.h"
#include "lib/json/reader.h"
#include "lib/log/log.h"
#include "lib/text/percent_encoding.h"

namespace korvel::app {

using toolkit::async::Future;

namespace {

inline constexpr const char* kFallbackKind = "blocked_site_fallback_v1";
inline constexpr std::size_t kMaxPayloadBytes = 16 * 1024;
inline constexpr std::size_t kMaxHostLength = 253;

// Needs at least one dot, no two dots in a row, and only lower-case ASCII letters, digits, dots
// and hyphens. "example.com" passes; "Example.com", "localhost", "a..b" and "example.com/x" do
// not.
bool plainHost(const std::string& host) {
  if (host.empty() || host.size() > kMaxHostLength) return false;
  const bool allowed = std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
  });
  return allowed && host.find('.') != std::string::npos && host.find("..") == std::string::npos;
}

}  // namespace

// The kind field alone decides whether there is a target. An unusable host merely drops the query:
// host "example.com" gives an address ending in "/blocked?host=example.com", host "localhost" one
// ending in "/blocked".
std::optional<std::string> LocalNotifier::blockedFallbackTarget(const std::string& payload) {
  const std::optional<json::Json> doc = json::readBounded(payload, kMaxPayloadBytes);
  if (!doc || !doc->is_object()) return std::nullopt;
  const auto kind = doc->find("kind");
  if (kind == doc->end() || !kind->is_string() || kind->get<std::string>() != kFallbackKind) return std::nullopt;
  std::string target = "https://www." + SiteHostSettings{}.primaryDomain + "/blocked";
  if (const auto host = doc->find("host"); host != doc->end() && host->is_string()) {
    const std::string name = host->get<std::string>();
    if (plainHost(name)) target += "?host=" + text::percentEncodeComponent(name);
  }
  return target;
}

namespace notifier {

// False means the payload is not a fallback one and nothing was opened. True means the launch was
// started, not that it succeeded.
bool openBlockedFallback(const std::string& payload, const std::optional<std::string>& actionId) {
  const std::optional<std::string> target = LocalNotifier::blockedFallbackTarget(payload);
  if (!target) return false;
  log::info(kLogTag, "LocalNotifier: blocked-site notice tapped (action " + actionId.value_or("default") +
                         "), opening /blocked");
  Future<bool> opening = launchUrl(*target, LaunchMode::externalApplication);
  // The launch finishes after this function has returned, so its outcome, a failure included, can
  // only be logged here.
  opening.onComplete([](const Future<bool>& done) {
    if (std::exception_ptr e = done.error()) {
      log::info(kLogTag, "LocalNotifier: /blocked open failed: " + toolkit::async::messageOf(e));
    } else {
      log::info(kLogTag, std::string("LocalNotifier: /blocked opened=") + (done.value() ? "true" : "false"));
    }
  });
  opening.ignore();
  return true;
}

}  // namespace notifier
}  // namespace korvel::app
