#pragma once

// FreeVpnConnection: the free tier's connection, static members only. It turns the
// account's saved free configuration into a connectable free service: it asks the backend
// for a free session, verifies the signed Draxo profile that comes with it and builds the
// service the connect starts with the Draxo protocol; it keeps the last good allocation
// sealed on disk for a connect while the backend is out of reach.
//
//   FreeAllocationResult got = co_await FreeVpnConnection::allocateSavedDetailed(isCurrent);
//   if (got.service) ...            // "free:<session id>", ready to connect
//   else if (got.error) ...         // got.error->reason, e.g. "free_validation"
//   else ...                        // abandoned: no longer current
//
// Every operation captures the account request scope when it starts and goes on after a
// wait only while that scope is current, an access token is present and the caller's test
// holds. The process-wide records (takeover request, route override, last saved cities,
// recent saved configuration) carry the owner claim of the token they were made for and are
// inert while another owner is signed in. Definitions: free_vpn_connection.cpp (the
// allocations), free_vpn_decisions.cpp (the pure readings of replies and profiles),
// free_vpn_kept_allocation.cpp (the sealed kept allocation), free_vpn_configuration.cpp
// (saving and deleting the account's free configuration), free_vpn_connect.cpp (the free
// page's connect), free_vpn_release.cpp (ending the running free session); the records they
// share: free_vpn_state.h. Runs on the app's event loop.
//
//   FreeConnectOutcome got = co_await FreeVpnConnection::connectDetailed({3, 21}, policy, rules);
//   bool ended = co_await FreeVpnConnection::release();

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/models/active_service.h"
#include "app/models/free_tier/free_domestic_policy.h"
#include "app/models/free_tier/free_vpn_capabilities.h"
#include "app/models/free_tier/free_vpn_error.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "app/services/connection/free/free_connect_outcome.h"
#include "app/utils/file_system.h"
#include "app/utils/memory_only_mode.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

// At most one part is present; neither means the request was abandoned as no longer current.
struct FreeAllocationResult {
  std::optional<FreeVpnError> error;
  ActiveServicePtr service;
};

// The device identity an allocation sends, taken beforehand (the seed stays with its loader).
struct FreePreparedIdentity {
  std::string keyId;
  std::string publicKey;
};

// What the free page's connect is asked with besides the cities, the policy and the rules.
struct FreeConnectOptions {
  // Save the cities, policy and rules as the account's free configuration first.
  bool persist = true;
  // Take the free session over from another device.
  bool takeover = false;
};

class FreeVpnConnection {
 public:
  static constexpr const char* kKeptFileName = "free_kept_allocation_v1.json";
  static constexpr const char* kKeptPreference = "free_kept_allocation_v1";
  static constexpr const char* kKeptCacheLabel = "free_kept";
  // A kept allocation is used only while its profile has more than this left.
  static constexpr time::Duration kKeptMinimumLeft = std::chrono::seconds(900);
  static constexpr time::Duration kRecentSavedWindow = std::chrono::seconds(60);

  struct Config {
    std::shared_ptr<FileSystem> files;
    // The application-support folder; throws or gives "" when it cannot be determined.
    std::function<std::string()> folder;
    bool memoryOnly = memoryOnlyModeFromEnvironment();
  };
  // Sets the collaborators of the kept allocation.
  static void configure(Config config);
  static const Config& config();
  // Back to the state of a fresh process (tests); the configuration stays.
  static void reset();

  // ---- allocating

  // Allocates a free session for the account's saved free configuration. Concurrent calls
  // share the allocation in flight; each caller's own test decides whether it gets its answer.
  static toolkit::async::Future<FreeAllocationResult> allocateSavedDetailed(std::function<bool()> isCurrent);

  struct AllocateOptions {
    // The free speed cap the profile must carry, in Mbit/s; none or 0: not compared.
    std::optional<std::int64_t> expectedRateMbps;
    // The identity to send; none: loaded here.
    std::optional<FreePreparedIdentity> preparedIdentity;
  };
  // Allocates a free session for the cities, the home-country policy and the split rules.
  static toolkit::async::Future<FreeAllocationResult> _allocate(std::vector<std::int64_t> cityIds,
                                                                FreeDomesticPolicy policy,
                                                                std::vector<json::Json> splitRules,
                                                                std::function<bool()> isCurrent, bool takeover,
                                                                AllocateOptions options = {});

  // ---- the kept allocation

  // The free service of the kept allocation while offline-first starts are on, it belongs to
  // the signed-in owner and its profile verifies with more than 900 s left; none otherwise.
  static toolkit::async::Future<ActiveServicePtr> keptAllocation(std::function<bool()> isCurrent);
  // Deletes the kept allocation (file and preference); failures are ignored.
  static toolkit::async::Future<void> forgetKept();
  static std::optional<std::string> _keptFile();
  // Seals and writes the kept allocation of the owner; failures are ignored.
  static toolkit::async::Future<void> _keepAllocation(ActiveServicePtr service, std::string owner);

  // ---- process-wide requests and records

  // The next saved-configuration allocation takes the session over from another device.
  static void requestTakeoverOnNextAllocate();
  // The next saved-configuration allocation asks for these cities when its saved exit agrees.
  static void useRouteOnNextAllocate(std::vector<std::int64_t> cityIds, std::int64_t exitCityId);
  // Clears a route override not yet used.
  static void clearRouteOverride();
  // The capabilities and a copy of the saved configuration the last allocation read, while
  // at most 60 s old and of the signed-in owner.
  static std::optional<std::pair<FreeVpnCapabilities, json::Json>> recentSavedSnapshot();
  // The error of the last saved-configuration allocation.
  static const std::optional<FreeVpnError>& lastError();

  struct LastSaved {
    std::vector<std::int64_t> cityIds;
    std::string owner;
    std::optional<std::string> configRevision;
  };
  // The cities a session was last allocated for when they differ from the saved ones, or the
  // last saved configuration.
  static const std::optional<LastSaved>& lastSaved();

  // ---- the account's free configuration, the free page's connect and the release

  using ConnectOptions = FreeConnectOptions;
  // Saves the cities, the policy's country and the split rules as the account's free
  // configuration (with split tunnelling per device only, the rules on this device alone);
  // true when saved and isCurrent still holds.
  static toolkit::async::Future<bool> saveConfiguration(std::vector<std::int64_t> cityIds, FreeDomesticPolicy policy,
                                                        std::vector<json::Json> splitRules, AccountRequestScope scope,
                                                        std::function<bool()> isCurrent);
  // The free page's connect: saves (with persist), allocates, replaces a running tunnel
  // under a switch hold, connects the free service with the Draxo protocol and confirms it.
  // One at a time: a second call while one (or a release) runs answers not connected at
  // once.
  static toolkit::async::Future<FreeConnectOutcome> connectDetailed(std::vector<std::int64_t> cityIds,
                                                                    FreeDomesticPolicy policy,
                                                                    std::vector<json::Json> splitRules,
                                                                    ConnectOptions options = {});
  // Stops the running free session's tunnel and ends the session at the backend; true when
  // both happened. False at once while a connectDetailed or release runs, or when no
  // allocated free service ("free:" and a session id) runs.
  static toolkit::async::Future<bool> release();
  // Deletes the account's free configuration, releasing a running free session first; true
  // when deleted and still current.
  static toolkit::async::Future<bool> deleteConfiguration(AccountRequestScope scope, std::function<bool()> isCurrent);
  // The cities and configuration revision of the last save or allocation of the signed-in
  // owner; always clears the record.
  static std::optional<std::pair<std::vector<std::int64_t>, std::optional<std::string>>> takeLastSaved();
  // The revision the next save that reaches the backend names as its base (the one the free
  // page shows), taken by that save; none clears it.
  static void setPendingBaseRevision(std::optional<std::string> revision);
  static const std::optional<std::string>& pendingBaseRevision();
  // Whether a connectDetailed or a release runs.
  static bool busy();

  // ---- readings (immediate, never fail)

  // The domestic policy of a save reply's data ("domestic_profile" {country_code,
  // rules_version, domains}) for the country; none when absent, for another country or not
  // a valid policy.
  static std::optional<FreeDomesticPolicy> serverDomesticPolicy(const json::Json& data, const std::string& countryCode);

  // Whether a failed backend result means the backend could not be reached: the code
  // "free_network", an HTTP failure without an answer or with status 429 or 500 and above,
  // or any other kind of error; false without a cause.
  static bool apiOutage(const detail::FailureParts& failure);

  struct Decision {
    // "busy", "session" (a new one) or "refresh".
    std::string action;
    std::optional<std::string> sessionId;
    bool operator==(const Decision&) const = default;
  };
  // What to ask for, given the status reply's data.
  static Decision allocationDecision(const json::Json& status, const std::vector<std::int64_t>& cityIds,
                                     const std::string& countryCode, const std::vector<json::Json>& splitRules,
                                     time::WallTime now);
  // The cities a session was allocated for: the profile's when they agree with the session's,
  // else the session's, else the requested ones.
  static std::vector<std::int64_t> resolveAllocatedCityIds(const json::Json& session, const json::Json& payload,
                                                           const std::vector<std::int64_t>& requested);
  // Whether a verified profile payload is the free profile of this session, cities and policy.
  static bool validProfile(const json::Json& payload, const std::string& sessionId, const FreeDomesticPolicy& policy,
                           const std::vector<std::int64_t>& cityIds, std::optional<std::int64_t> expectedRateMbps);
  // Equal after canonicalising: object keys sorted, list order kept.
  static bool _sameConfiguration(const json::Json& a, const json::Json& b);
  // A lower-case UUID text.
  static bool _sessionId(const std::string& text);
  // One or two distinct integers of at least 1; none otherwise.
  static std::optional<std::vector<std::int64_t>> parseValidIds(const json::Json& value);
  // The free service of a session: "free:" + id, the envelope as its one Draxo entry.
  static ActiveServicePtr freeService(const std::string& sessionId, const std::string& envelopeText,
                                      const FreeDomesticPolicy& policy);

  // ---- private steps

  // What a save answers: at most an error, or the policy the backend's reply carries.
  struct SaveResult {
    std::optional<FreeVpnError> error;
    std::optional<FreeDomesticPolicy> policy;
  };
  static toolkit::async::Future<SaveResult> _save(std::vector<std::int64_t> cityIds, FreeDomesticPolicy policy,
                                                  std::vector<json::Json> splitRules, AccountRequestScope scope,
                                                  std::function<bool()> isCurrent);
  // Records a successful save: the reply's revision and cities (else the requested ones).
  static void _noteSaved(const json::Json& data, const std::vector<std::int64_t>& cityIds);

  static bool _consumeTakeover();
  static std::optional<std::vector<std::int64_t>> _consumeRouteOverride(const std::vector<std::int64_t>& savedCityIds);
  static void _noteAllocatedCities(const json::Json& session, const std::vector<std::int64_t>& cityIds);
};

}  // namespace korvel::app
