#pragma once

// KorvelOutboundLinks: links to the primary website rewritten onto the website origin that
// works (SiteEndpoint), for links the app opens and for links the user copies or shares;
// and launchUrl, the way every screen opens an outside link: only while the account that
// asked is still the signed-in one.
//
//   std::string link = co_await KorvelOutboundLinks::resolve("https://www.korvelvpn.test/pricing");
//   bool opened = co_await launchUrl("https://www.korvelvpn.test/account", LaunchMode::externalApplication);
//
// Static members only; setContext() starts a new world. Runs on the app's event loop.

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::plugins {
class UrlLauncher;
}

namespace korvel::app {

class AccountSessionState;

enum class LaunchMode { platformDefault, externalApplication };

struct OutboundLinksContext {
  // The live account state; null: the API client's.
  const AccountSessionState* session = nullptr;
  // The platform's URL launcher; null: nothing is opened (launchUrl answers false).
  plugins::UrlLauncher* launcher = nullptr;
};

class KorvelOutboundLinks {
 public:
  // Replaces the collaborators and forgets the account last seen.
  static void setContext(OutboundLinksContext context);

  // "https", no user information, port 443 (given or implied) and an owned website host.
  static bool isWebsite(std::string_view url);
  // A link to the primary website (not under "/api" or "/__api") moved onto the current
  // website origin; any other link unchanged. Never fails.
  static toolkit::async::Future<std::string> resolve(std::string url);
  // A text that parses as a link is resolved; any other text comes back unchanged.
  static toolkit::async::Future<std::string> resolveText(std::string text);
  // The hosts whose pages end a checkout or gift purchase window.
  static std::set<std::string> ownedHosts();

 private:
  static toolkit::async::Task<std::string> resolveTask(std::string url);
};

// Whether the platform's URL launcher would open the link (as written, unresolved); false
// without a launcher or when it fails.
toolkit::async::Future<bool> canLaunchUrl(std::string url);

// Opens the link, resolved, with the platform's URL launcher in the given mode; false when
// the account changed meanwhile (nothing opened), when nothing was opened or the launcher
// failed.
toolkit::async::Future<bool> launchUrl(std::string url, LaunchMode mode = LaunchMode::platformDefault);

}  // namespace korvel::app
