#include "app/services/site/korvel_outbound_links.h"

#include <optional>

#include "app/services/api/my_api_account_client.h"
#include "app/services/call_results/account_session_state.h"
#include "app/services/domain_config/domain_config.h"
#include "app/services/site/site_endpoint.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/url.h"
#include "platform/plugins/url_launcher/url_launcher.h"

namespace korvel::app {
namespace {

using toolkit::async::Future;
using toolkit::async::Task;

// The 21 fixed hosts whose pages are the maker's own, whatever the configuration says.
std::set<std::string> fixedOwnedHosts(const SiteHostSettings& h) {
  std::set<std::string> hosts;
  const auto add = [&hosts](const std::string& domain, std::initializer_list<const char*> prefixes) {
    if (domain.empty()) return;
    for (const char* prefix : prefixes) hosts.insert(text::asciiLower(prefix + domain));
  };
  add(h.primaryDomain, {"", "www."});
  add(h.siteMirrorDomain, {"", "www.", "ru.", "ru1.", "ru2.", "ru3."});
  add(h.alternateDomain,
      {"", "www.", "ww.", "ru.", "ru1.", "ru2.", "ru3.", "ru4.", "ru5.", "ru6.", "ru7.", "ru8.", "ru9."});
  return hosts;
}

struct AccountSeen {
  int revision = 0;
  std::string owner;
  friend bool operator==(const AccountSeen&, const AccountSeen&) = default;
};

struct State {
  OutboundLinksContext context;
  std::optional<AccountSeen> lastResolved;
};

State& state() {
  static State* s = new State{};
  return *s;
}

const AccountSessionState& session() {
  const AccountSessionState* s = state().context.session;
  return s ? *s : MyApiAccountClient::instance();
}

AccountSeen accountNow() {
  const AccountSessionState& s = session();
  return AccountSeen{s.accountRevision(), s.accessTokenOwner(s.accessToken())};
}

bool isPrimaryHost(const std::string& host) {
  const std::string& domain = SiteEndpoint::context().hosts.primaryDomain;
  return !domain.empty() && (host == text::asciiLower(domain) || host == "www." + text::asciiLower(domain));
}

bool isWebsiteUrl(const text::Url& url) {
  return url.schemeLower() == "https" && !url.userInfo() && url.effectivePort() == 443 &&
         SiteEndpoint::isOwnedWebsiteHost(url.hostLower());
}

std::string firstPathSegment(const std::string& path) {
  std::string_view p = path;
  if (p.starts_with('/')) p.remove_prefix(1);
  return text::asciiLower(p.substr(0, p.find('/')));
}

Task<bool> launchTask(std::string url, LaunchMode mode) {
  // An outside application: the one the desktop registered for the link's scheme (a proxy
  // link goes to its VPN client); otherwise the system browser.
  try {
    const AccountSeen asked = accountNow();
    const std::string resolved = co_await KorvelOutboundLinks::resolve(std::move(url));
    if (!(accountNow() == asked)) co_return false;
    plugins::UrlLauncher* launcher = state().context.launcher;
    if (!launcher) co_return false;
    if (mode == LaunchMode::externalApplication) co_return co_await launcher->launchExternal(resolved);
    co_return co_await launcher->launch(resolved);
  } catch (...) {
    co_return false;
  }
}

Task<bool> canLaunchTask(std::string url) {
  plugins::UrlLauncher* launcher = state().context.launcher;
  if (!launcher) co_return false;
  try {
    co_return co_await launcher->canLaunch(std::move(url));
  } catch (...) {
    co_return false;
  }
}

}  // namespace

void KorvelOutboundLinks::setContext(OutboundLinksContext context) { state() = State{std::move(context), {}}; }

bool KorvelOutboundLinks::isWebsite(std::string_view url) {
  const std::optional<text::Url> parsed = text::Url::parse(url);
  return parsed && isWebsiteUrl(*parsed);
}

Future<std::string> KorvelOutboundLinks::resolve(std::string url) { return resolveTask(std::move(url)).future(); }

Task<std::string> KorvelOutboundLinks::resolveTask(std::string url) {
  const std::optional<text::Url> link = text::Url::parse(url);
  if (!link || !isWebsiteUrl(*link) || !isPrimaryHost(link->hostLower())) co_return url;
  const std::string segment = firstPathSegment(link->path());
  if (segment == "api" || segment == "__api") co_return url;

  const AccountSeen seen = accountNow();
  if (!state().lastResolved || !(*state().lastResolved == seen)) {
    state().lastResolved = seen;
    SiteEndpoint::accountChanged();
  }

  std::string origin;
  try {
    origin = co_await SiteEndpoint::ready();
  } catch (...) {
    co_return url;
  }
  const std::optional<text::Url> site = text::Url::parse(origin);
  if (!site || !isWebsiteUrl(*site) || !(site->path().empty() || site->path() == "/") || site->query() ||
      site->fragment()) {
    co_return url;
  }
  // The link on the site's host, its scheme and host in lower case, the rest as written.
  co_return link->caseNormalized().withHost(site->hostLower()).text();
}

Future<std::string> KorvelOutboundLinks::resolveText(std::string text) {
  // resolve leaves anything that is not a website link as it is, text included.
  return resolve(std::move(text));
}

std::set<std::string> KorvelOutboundLinks::ownedHosts() {
  std::set<std::string> hosts = fixedOwnedHosts(SiteEndpoint::context().hosts);
  std::vector<std::string> origins = SiteEndpoint::candidates();
  for (std::string& origin : DomainConfig::ownSiteOrigins()) origins.push_back(std::move(origin));
  origins.push_back(SiteEndpoint::current());
  if (std::optional<std::string> choice = SiteEndpoint::serverChoice()) origins.push_back(*choice);
  for (const std::string& origin : origins) {
    if (!SiteEndpoint::isTrustedSiteOrigin(origin)) continue;
    const std::optional<text::Url> url = text::Url::parse(text::trim(origin));
    if (url && !url->hostLower().empty()) hosts.insert(url->hostLower());
  }
  return hosts;
}

Future<bool> launchUrl(std::string url, LaunchMode mode) { return launchTask(std::move(url), mode).future(); }

Future<bool> canLaunchUrl(std::string url) { return canLaunchTask(std::move(url)).future(); }

}  // namespace korvel::app
