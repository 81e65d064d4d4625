// The request gate of the reconnect hold: which requests wait while a hold is live, and the
// wait itself.

#include "app/services/connection/hold/reconnect_hold.h"

#include <algorithm>

#include "app/services/api/api_client_steps.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/url.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace async = toolkit::async;
using async::Future;
using async::Task;

namespace {

// Never resolved: only its being an ordinary host that is not the local machine matters.
constexpr const char* kProbeUrl = "https://reconnect-hold-probe.invalid/";
constexpr const char* kTracePath = "/cdn-cgi/trace";

struct Target {
  std::string scheme;
  std::string host;
  std::string path;
};

// A URL that does not parse counts as a request to no local host with an empty path.
Target targetOf(const std::string& url) {
  const std::optional<text::Url> parsed = text::Url::parse(url);
  if (!parsed) return {};
  return {parsed->schemeLower(), std::string(parsed->bareHost()), parsed->path()};
}

bool contains(std::string_view text, std::string_view fragment) { return text.find(fragment) != std::string_view::npos; }

bool deferrablePath(std::string_view path) {
  const std::vector<std::string>& fragments = ReconnectHold::deferrablePaths();
  return std::any_of(fragments.begin(), fragments.end(), [&](const std::string& f) { return contains(path, f); });
}

Task<> gateTask(std::string url) {
  while (ReconnectHold::mustWait(url)) {
    if (!ReconnectHold::_latestDeadline()) co_return;
    co_await ReconnectHold::_waitForChange();
  }
}

Task<> whenReleasedTask() {
  while (ReconnectHold::_latestDeadline()) co_await ReconnectHold::_waitForChange();
}

Task<> waitForChangeTask(Future<void> change, time::Duration bound) {
  try {
    co_await async::timeout(change, bound);
  } catch (const async::TimeoutException&) {
    // The latest deadline came first.
  } catch (...) {
    // A change that can no longer come (its completer went away) ends the wait as well.
  }
}

}  // namespace

const std::vector<std::string>& ReconnectHold::deferrablePaths() {
  static const auto* paths = new std::vector<std::string>{
      "/events",   "/analytics/", "/assistant/",           "/vpn/diagnostics", "/inbox",
      "/announcements", "/notifications", "/speed-check/", "/attribution",     "/measurement-requests",
      "/support/", "/referral",   "/shares",                kTracePath,
  };
  return *paths;
}

bool ReconnectHold::_isLoopback(std::string_view host) {
  std::string h = text::asciiLower(host);
  if (h == "localhost" || (h.size() > 10 && h.ends_with(".localhost"))) return true;
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  const std::optional<toolkit::io::net::IpAddress> address = toolkit::io::net::IpAddress::parse(h);
  return address && address->isLoopback();
}

bool ReconnectHold::isDeferrable(const std::string& url) { return deferrablePath(targetOf(url).path); }

bool ReconnectHold::mustWait(const std::string& url) {
  const Target target = targetOf(url);
  if (_isLoopback(target.host)) return false;
  const bool owner = ownerLive();
  const bool appGate = appGateLive();
  if (!owner && !appGate) return false;
  const std::optional<int> t = currentToken();
  const bool checkZone = t == 0 && _checkWindowOpen;
  if (checkZone && contains(target.path, kTracePath)) return false;
  if (deferrablePath(target.path)) return true;
  if (checkZone) return false;
  if (owner && !orphaned && t != ownerToken) return true;
  if (appGate && t != _appGateToken) return true;
  return false;
}

Future<void> ReconnectHold::gate(const std::string& url) {
  if (!mustWait(url)) return async::makeReadyFuture();
  return gateTask(url).future();
}

Future<void> ReconnectHold::whenReleased() {
  if (!_latestDeadline()) return async::makeReadyFuture();
  return whenReleasedTask().future();
}

Future<void> ReconnectHold::_waitForChange() {
  if (!_change) _change.emplace();
  const std::optional<time::MonoTime> latest = _latestDeadline();
  const time::Duration bound = latest ? std::max(time::Duration::zero(), *latest - now()) : time::Duration::zero();
  return waitForChangeTask(_change->future(), bound).future();
}

bool ReconnectHold::inOwnerZone() {
  const std::optional<int> t = currentToken();
  return t && t == ownerToken && !orphaned;
}

bool ReconnectHold::wasHeld(const toolkit::http::Extras& extra) {
  return toolkit::http::extraFlag(extra, kReconnectHoldHeldMark);
}

bool ReconnectHold::ownRequestBlocked(const std::string&) { return false; }

bool ReconnectHold::holdingAppTraffic() { return mustWait(kProbeUrl); }

std::optional<std::string> ReconnectHold::proxyFor(const std::string& url) {
  if (!checkProxy || !_checkWindowOpen || currentToken() != 0) return std::nullopt;
  const Target target = targetOf(url);
  if (target.scheme != "https" || _isLoopback(target.host)) return std::nullopt;
  return "PROXY " + *checkProxy;
}

}  // namespace korvel::app
