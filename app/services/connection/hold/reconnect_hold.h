#pragma once

// ReconnectHold: the app's side of the runner's firewall hold over
// "app.korvelvpn/reconnect_hold", which blocks the device's traffic (all but loopback, the
// runner's own process, the engines, DHCP, the local network and the plan's nodes) while a
// live tunnel is replaced, and the app's own request gate during such a hold.
//
//   ReconnectHold::configure({.messenger = &messenger, .executor = &executor, .lookup = resolve});
//   std::optional<int> token = co_await ReconnectHold::arm(plan);   // none: not armed
//   co_await ReconnectHold::bypass([] { return reconnect(); }, token);  // the owner's work passes
//   co_await ReconnectHold::release(*token);
//   int gate = ReconnectHold::openAppGate();                          // the app's requests only
//   co_await ReconnectHold::gate(url);                                // every app request waits here
//
// One owner hold at a time, named by a token (1, 2, 3, ...; app gates take -1, -2, ...; 0
// marks the connection check's zone). The app mirrors the runner's deadline rule: each arm
// or rearm holds for at most 75 s more, and one series of holds (from an arm that found no
// owner to the next release) never beyond 150 s after its first arm. Deadlines are
// monotonic instants on the configured executor's clock, so a change of the wall clock
// neither ends a hold early nor stretches it.
//
// A request waits while a hold it does not own is live (gate, mustWait): requests to the
// local machine never wait; work in the owner's asynchronous context passes its own hold
// (not orphaned); work under bypassCheck passes while the check window is open; requests to
// the deferrable paths (telemetry, feeds) wait for every live hold. Waiters wake at every
// change of the hold and at the latest deadline. Everything runs on the app's event loop.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/services/connection/hold/reconnect_hold_plan.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/zone.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "platform/toolkit/http/extras.h"
#include "platform/toolkit/io/net/ip_address.h"

namespace korvel::app {

// The node addresses of a set of hosts, and whether some host needs DNS during the hold.
struct ResolvedNodes {
  std::vector<std::string> addresses;
  bool needsDns = false;
};

class ReconnectHold {
 public:
  static constexpr const char* kChannel = "app.korvelvpn/reconnect_hold";
  // The runner's rule: each arm holds for at most this long ...
  static constexpr time::Duration kArmSpan = std::chrono::seconds(75);
  // ... and one series of holds no longer than this from its first arm.
  static constexpr time::Duration kSeriesCeiling = std::chrono::seconds(150);
  static constexpr time::Duration kAppGateSpan = std::chrono::seconds(150);
  static constexpr std::int64_t kArmTimeoutMs = 75000;
  static constexpr time::Duration kNativeCallBound = std::chrono::seconds(8);
  static constexpr time::Duration kLookupBound = std::chrono::seconds(3);
  // From this many unconfirmed holds in a row on, arm refuses until a hold ends connected.
  static constexpr int kUnconfirmedLimit = 2;
  // The fragments of request paths that wait for every live hold.
  static const std::vector<std::string>& deferrablePaths();

  using Lookup = std::function<toolkit::async::Future<std::vector<toolkit::io::net::IpAddress>>(std::string host)>;
  struct Config {
    // The runner's end; none: every native call fails as without a handler.
    toolkit::channels::BinaryMessenger* messenger = nullptr;
    // Its clock measures the deadlines; none: the executor current at each use.
    toolkit::async::Executor* executor = nullptr;
    // Name lookups of resolveNodes; none: every name counts as not resolved.
    Lookup lookup;
  };
  // Sets the collaborators and starts from a fresh process's state.
  static void configure(Config config);
  // Back to a fresh process's state, keeping the collaborators; waiters at the gate go on.
  // Nothing reaches the runner: a hold it keeps ends at its own deadline.
  static void reset();
  static const Config& config();

  // ---- the owner hold and the app gate ----

  // Takes the next token and makes it the owner at once (the app behaves as held while the
  // native arm is in flight); none when the runner did not arm, when a release or a refused
  // rearm forgot the hold meanwhile, or while too many holds in a row went unconfirmed.
  static toolkit::async::Future<std::optional<int>> arm(ReconnectHoldPlan plan);
  // Renews the owner's hold with a new plan; false (and the hold forgotten) when the runner
  // refuses or the deadline has passed; false without a call when the token is not the owner.
  static toolkit::async::Future<bool> rearm(int token, ReconnectHoldPlan plan);
  // Forgets the hold when the token owns it, and always asks the runner to release that token.
  static toolkit::async::Future<void> release(int token);
  // Closes the app gate, forgets the hold and asks the runner to release whatever it holds.
  static toolkit::async::Future<void> releaseAll();
  // releaseAll, answering whether the runner confirmed the release (true), for callers that
  // report it.
  static toolkit::async::Future<bool> releaseAllConfirmed();
  // The owner's operation ended: the firewall hold stays, the app's requests stop waiting.
  static void orphan(int token);
  static int openAppGate();
  static void closeAppGate(int gate);
  // Closing also drops checkProxy.
  static void setCheckWindow(bool open);

  // Runs body (which answers a future) in a context that carries `token`, so that its
  // requests pass the hold that token names; without a token, body runs as it is.
  template <class Body>
  static auto bypass(Body&& body, std::optional<int> token) {
    if (!token) return std::forward<Body>(body)();
    return toolkit::async::Zone::run(toolkit::async::ZoneValues().set(_zoneKey, *token), std::forward<Body>(body));
  }
  // Runs body in the check zone (0), unless the context already carries a token.
  template <class Body>
  static auto bypassCheck(Body&& body) {
    if (currentToken()) return std::forward<Body>(body)();
    return toolkit::async::Zone::run(toolkit::async::ZoneValues().set(_zoneKey, 0), std::forward<Body>(body));
  }
  // The token the current context carries, or none.
  static std::optional<int> currentToken();

  // The owner hold is live: an owner and a deadline not yet reached (orphaned or not).
  static bool ownerLive();
  // The app gate is live: a gate and its deadline not yet reached.
  static bool appGateLive();
  // The later of the live owner's and the live gate's deadlines, or none.
  static std::optional<time::MonoTime> _latestDeadline();
  static bool anyGateLive() { return _latestDeadline().has_value(); }

  // ---- the nodes a hold lets through ----

  // Trimmed, without empty entries and repeats, in order.
  static std::vector<std::string> nodeAddresses(const std::vector<std::optional<std::string>>& list);
  // Literal addresses as they are; names looked up (any family, 3 s each); a name without an
  // answer sets needsDns.
  static toolkit::async::Future<ResolvedNodes> resolveNodes(std::vector<std::string> hosts);
  // The hosts a configuration text names: WireGuard "Endpoint =" lines, OpenVPN "remote"
  // lines, share links and the proxy engine's JSON outbounds, in order, once each.
  static std::vector<std::string> endpointHosts(std::string_view text);

  // ---- the request gate ----

  // Completes when a request to url may go out.
  static toolkit::async::Future<void> gate(const std::string& url);
  static bool mustWait(const std::string& url);
  static bool isDeferrable(const std::string& url);
  // Completes when neither an owner hold nor an app gate is live.
  static toolkit::async::Future<void> whenReleased();
  // The current context carries the token of the owner, which is not orphaned.
  static bool inOwnerZone();
  // The request was held ("reconnect_hold_held" true in its extra options).
  static bool wasHeld(const toolkit::http::Extras& extra);
  // Always false here: the runner lets the app's own process through every firewall hold.
  static bool ownRequestBlocked(const std::string& url);
  // Whether an ordinary backend request made now, in this context, would wait.
  static bool holdingAppTraffic();
  // "PROXY " and checkProxy for an https request of the check zone while the window is open.
  static std::optional<std::string> proxyFor(const std::string& url);
  static bool _isLoopback(std::string_view host);
  // The gate's wait: until the next change of the hold or the latest deadline.
  static toolkit::async::Future<void> _waitForChange();

  // ---- state (a fresh process's values in comments) ----
  static int _lastToken;                                 // 0
  static int _lastGateToken;                             // 0
  static std::optional<int> ownerToken;                  // none
  static bool orphaned;                                  // false
  static std::optional<time::MonoTime> _seriesStart;     // none
  static std::optional<time::MonoTime> deadline;         // none
  static std::optional<int> _appGateToken;               // none
  static std::optional<time::MonoTime> _appGateDeadline; // none
  static std::optional<toolkit::async::Completer<void>> _change;  // none
  static int epoch;                                      // 0: one up per arm attempt and gate opening
  static bool _checkWindowOpen;                          // false
  static std::optional<std::string> checkProxy;          // none; written by the home screen
  static int _generation;                                // 0: one up per forget
  // Holds in a row that ended without the tunnel connected (raised and reset by the switch
  // and check holds of the controller).
  static int unconfirmedHolds;                           // 0
  inline static const toolkit::async::ZoneKey<int> _zoneKey{"reconnect_hold_token"};

  // Monotonic now on the configured clock.
  static time::MonoTime now();

  static void _extendDeadline(bool newSeries);
  static void _forget();
  static void _notifyGate();
  static toolkit::async::Future<bool> _armNative(int token, ReconnectHoldPlan plan);
  static toolkit::async::Future<void> _releaseNative(std::optional<int> token);
};

}  // namespace korvel::app
