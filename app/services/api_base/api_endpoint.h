#pragma once

// ApiEndpoint: the one current API base of the process. At start it restores the base the
// preferences remember ("api_endpoint_selected") and either trusts it (its health probe
// answered) or races health probes of every candidate, preferring the earlier ones for
// 250 ms; a request that failed at the network level moves the process to another healthy
// base (failover), each failed base blocked for 900 s. Lost failover races back off
// (ClientPollPolicy::healthRaceBackoff, doubled per loss, at most 300 s) until a won race or
// clearRaceBackoff() (resume, network wake or change, the user's connection check).
//
//   co_await ApiEndpoint::restore();  ApiEndpoint::warmUp().ignore();
//   std::string base = co_await ApiEndpoint::ready();        // before each request
//   std::optional<std::string> next = co_await ApiEndpoint::switchAfterFailure(base);
//
// Static members only, one state for the process; setContext() starts a new world (the
// app's entry once, each test for itself). Runs on the app's event loop.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/api_base/api_endpoint_context.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/http/http_client.h"
#include "platform/toolkit/http/peer_certificate.h"

namespace korvel::app {

class ApiEndpoint {
 public:
  static constexpr std::string_view kPreferenceKey = "api_endpoint_selected";
  static constexpr time::Duration primaryPreferenceWindow = std::chrono::milliseconds(250);
  static constexpr time::Duration reachableHeadStart = std::chrono::milliseconds(500);
  static constexpr time::Duration kProbeTimeout = std::chrono::seconds(5);
  static constexpr time::Duration kFailedBaseBlock = std::chrono::seconds(900);

  // Replaces the collaborators and forgets all state (the current base returns to the
  // primary API base).
  static void setContext(ApiEndpointContext context);
  static const ApiEndpointContext& context();
  // The test drive's boot installs its door providers; an empty one contributes nothing.
  static void setDoorProviders(DoorProvider regular, DoorProvider all, DoorProvider fallback);

  static std::string current();
  // Built-in bases, then the domain configuration's, then the regular doors; duplicates
  // removed; blocked hosts last.
  static std::vector<std::string> candidates();
  // The current base first, then the candidates, each once (what a tunnel start hands the
  // runner to reach the backend).
  static std::vector<std::string> currentThenCandidates();
  // The regular, all and fallback doors, duplicates removed.
  static std::vector<std::string> emergencyDoors();
  // Candidates, then emergency doors, duplicates removed.
  static std::vector<std::string> knownBases();
  static std::vector<std::string> hosts();
  static std::vector<std::string> allKnownHosts();

  static std::optional<std::string> matchingBase(std::string_view url);
  // "primary", "fallback", "mirror", "ru_mirror", "door" or "other".
  static std::string originClass(std::string_view url);
  static std::string replaceBase(std::string_view url, std::string_view from, std::string_view to);

  // Once per process; later calls share the first.
  static toolkit::async::Future<void> restore();
  static toolkit::async::Future<void> warmUp();
  // The base a request must use; waits for the first selection (or the restored base's
  // probe) only until one finished.
  static toolkit::async::Future<std::string> ready();
  // One selection in flight at a time.
  static toolkit::async::Future<std::string> select();
  // A selection owned by a caller: run anew, and it changes nothing once isCurrent fails.
  static toolkit::async::Future<std::string> select(std::function<bool()> isCurrent);
  // The base to retry against, or none; one switch at a time per failed base.
  static toolkit::async::Future<std::optional<std::string>> switchAfterFailure(std::string failed);
  static toolkit::async::Future<std::optional<std::string>> reachableCandidate();
  static toolkit::async::Future<bool> currentEndpointReachable();
  static void clearRaceBackoff();

  // Gives the client a transport carrying the mirror pins, under the reconnect hold.
  static void configureMirrorHttpClient(const toolkit::http::HttpClient& client);
  // A fresh transport for the client; the old one is closed so its pooled connections go.
  static void dropPooledConnections(const toolkit::http::HttpClient& client);
  // The bad-certificate decision: a pinned key on a one-label mirror subdomain, port 443.
  static bool acceptsMirrorSubdomainCertificate(const toolkit::http::PeerCertificate& certificate,
                                                const std::string& host, int port);

  // State, for diagnostics and tests.
  static bool selected();
  static int raceFailures();
  static bool raceBlocked();
  static std::optional<time::WallTime> failedUntil(const std::string& base);

 private:
  static toolkit::async::Task<> restoreTask();
  static toolkit::async::Task<> warmUpTask();
  static toolkit::async::Task<std::string> readyTask();
  static toolkit::async::Task<std::string> selectTask();
  static toolkit::async::Task<std::string> ownedSelectTask(std::function<bool()> isCurrent);
  static toolkit::async::Task<std::optional<std::string>> switchTask(std::string failed);
  static toolkit::async::Task<std::optional<std::string>> reachableTask();
};

}  // namespace korvel::app
