#pragma once

// ServerNodeWatch: follows the node the backend names for the service of the running tunnel.
// After a noted connect the backend's node is the baseline; when a later lookup names another
// node, and a fresh lookup 20 s later confirms it, the watch follows it: a live tunnel of the
// service is switched or reconnected (MyVPN::followNodeChange), otherwise only the service's
// cached Draxo profile is dropped so that the next connect takes the new node.
//
//   auto watch = std::make_shared<ServerNodeWatch>(ServerNodeWatch::Functions{...});
//   watch->noteConnected("42");        // a successful connect; ticks every 120 s from now
//   watch->observe(activeServiceId);   // every fresh services list
//
// The baseline lives in the preference "server_node_watch.v1" ({"service", "node", "owner"}),
// read only for the owner of the access token that saved it. One check runs at a time; a
// check stands back while the reconnect hold holds the app's traffic, and a service whose
// lookup answered 404 or 400 is left alone for 30 minutes. A node whose follow failed three
// times is not followed again until the backend names another one. Everything runs on the
// app's event loop; nothing here fails outward.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/timer.h"

namespace korvel::app {

class ServerNodeWatch : public std::enable_shared_from_this<ServerNodeWatch> {
 public:
  // Tick period; a check that is not forced, and a services list while a service is
  // active, check only when the last check began at least this long before.
  static constexpr time::Duration kTickPeriod = std::chrono::seconds(120);
  // A tick in the background, and a services list while no service is active, check only
  // when the last check began at least this long before.
  static constexpr time::Duration kBackgroundPeriod = std::chrono::seconds(600);
  // The wait before the backend is asked again to confirm a changed node.
  static constexpr time::Duration kConfirmWait = std::chrono::seconds(20);
  // No check of a service whose node lookup answered 404 or 400 for this long.
  static constexpr time::Duration kSuppressFor = std::chrono::seconds(1800);
  // Follows tried per changed node before the watch gives up on it.
  static constexpr int kMaxFollows = 3;

  static constexpr const char* kRecordKey = "server_node_watch.v1";
  // The saved record is three short texts; anything longer is not ours.
  static constexpr std::size_t kMaxRecordBytes = 4096;

  // True in the product; every entry point returns at once while it is false.
  static inline bool enabled = true;

  // What the watch's maker hands it.
  struct Functions {
    // Drops the service's cached Draxo profile.
    std::function<toolkit::async::Future<void>(std::string serviceId)> invalidateProfile;
    // The owner of the current access token; empty when signed out.
    std::function<std::string()> tokenOwner;
    // The host of the service's cached Draxo profile when it belongs to the current owner.
    std::function<toolkit::async::Future<std::optional<std::string>>(std::string serviceId)> cachedProfileHost;
  };

  // The saved baseline: the service, the node the backend gave and the token owner then.
  struct Record {
    std::string service;
    std::string node;
    std::string owner;
  };

  explicit ServerNodeWatch(Functions functions);
  ~ServerNodeWatch();
  ServerNodeWatch(const ServerNodeWatch&) = delete;
  ServerNodeWatch& operator=(const ServerNodeWatch&) = delete;

  // A successful connect of the service (without a split tunnel): forgets the baseline,
  // restarts the tick timer and checks at once. Not waited for.
  void noteConnected(std::string serviceId);
  // A fresh services list with the active service (none: nothing is active, the saved
  // record's service is looked at). Not waited for.
  void observe(std::optional<std::string> serviceId);

  // The timer's work: checks the watched (else the saved) service when its tunnel is live.
  toolkit::async::Future<void> tick();
  // One check of the service (see the class comment); completes when done, never fails.
  toolkit::async::Future<void> check(std::string serviceId, bool atConnect = false, bool force = false);

  // The saved record when it is readable and belongs to the current owner.
  toolkit::async::Future<std::optional<Record>> readRecord() const;

  // ---- state, for the controller's traces and for tests
  const std::optional<std::string>& watchedService() const { return _watched; }
  bool busy() const { return _busy; }
  bool ticking() const { return _tickTimer.isActive(); }
  const std::optional<std::string>& pendingNode() const { return _pendingNode; }
  int pendingFollows() const { return _pendingFollows; }
  bool hostMismatch(const std::string& serviceId) const { return _hostMismatches.count(serviceId) > 0; }
  std::optional<time::MonoTime> lastCheck() const { return _lastCheck; }

 private:
  friend struct ServerNodeWatchSteps;

  Functions _functions;
  std::optional<std::string> _watched;
  toolkit::async::Timer _tickTimer;
  bool _busy = false;
  std::map<std::string, time::MonoTime> _suppressedUntil;
  std::set<std::string> _hostMismatches;
  std::optional<time::MonoTime> _lastCheck;
  std::optional<std::string> _pendingNode;
  int _pendingFollows = 0;
};

}  // namespace korvel::app
