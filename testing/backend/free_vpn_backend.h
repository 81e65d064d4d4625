#pragma once

// FreeVpnBackend: the free tier's "/free-vpn/" calls of the test backend, with the state
// they share: the account's saved free configuration, its sessions and the signed Draxo
// profile (the lease) that comes with each new or refreshed session.
//
//   GET    /free-vpn/capabilities    fixture free_vpn_capabilities.json (or setCapabilities);
//                                    the fixture's "has_free_config" follows the saved
//                                    configuration
//   GET    /free-vpn/locations       fixture free_vpn_locations.json
//   GET    /free-vpn/config          the saved configuration (fixture free_vpn_config.json);
//                                    {} once deleted
//   PUT    /free-vpn/config          saves {city_ids, domestic_country_code, split_rules};
//                                    ?base_revision= other than the saved one: 409
//                                    "free_config_changed"
//   DELETE /free-vpn/config          deletes it
//   GET    /free-vpn/status          {"session": the latest session, or null}
//   POST   /free-vpn/session         a new session for {city_ids, domestic_country_code,
//                                    key_id, public_key, split_rules[, takeover]}
//   POST   /free-vpn/refresh         a new lease for the active session {session_id, key_id,
//                                    public_key}; 409 "free_unavailable" when there is none
//   DELETE /free-vpn/session         ends {session_id}
//   POST   /free-vpn/challenge       a challenge for the active session {session_id}:
//                                    {challenge_id, nonce, expires_at} (60 s); 409
//                                    "free_unavailable" without that session
//
// A session's profile is signed with the backend's Draxo profile key (BackendSettings),
// bound to the caller's key, with the free policy of the domestic country, and expires
// freeLeaseLifetime after issue on the settings' clock. It is a profile the tunnel core
// takes: a hex device id derived from the caller's key id, the node user "kd_" and its
// first 24 characters on every endpoint, the tunnel's resolver 10.203.0.1, the features
// tcp and udp, and the split plan of the free policy (the policy's domains direct, the
// rest through the tunnel) as the envelope's "routing" with its "routing_sha256". Every
// city's endpoint is the node of the free nodes fixture, or the one node setNode names.
// When the settings carry a Draxo node authorizer, each new session and refresh first
// authorises the device's key for its node user there; a refusal answers 503
// "free_unavailable" and makes no session. A public key that is no single "ssh-ed25519"
// key is refused with 422 "free_validation". An active session of another device key
// refuses a new session without "takeover" and a refresh with 409 "free_session_active".
// Every method is thread-safe.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "testing/backend/core/backend_answer.h"
#include "testing/backend/core/backend_settings.h"
#include "testing/backend/core/received_request.h"
#include "testing/backend/draxo_enrollment_backend.h"
#include "testing/backend/core/draxo_profile_signer.h"

namespace korvel::testing::backend {

struct FreeSession {
  std::string id;
  std::string state;  // "active" or "ended"
  std::vector<std::int64_t> requestedCityIds;
  std::vector<std::int64_t> cityIds;  // as allocated
  std::string countryCode;
  json::Json splitRules = json::Json::array();
  std::string keyId;
  std::string publicKey;
  time::WallTime issuedAt{};
  time::WallTime expiresAt{};
  int leases = 0;  // profiles issued for it: the first, then one per refresh
};

class FreeVpnBackend {
 public:
  explicit FreeVpnBackend(const BackendSettings& settings);

  // The answer to a request whose route lies under "/free-vpn/"; none for other routes.
  std::optional<BackendAnswer> answer(const ReceivedRequest& request);

  const DraxoProfileSigner& signer() const { return _signer; }

  // The device id of the free profiles issued for a key id: 32 lower-case hex digits, the
  // same for every session of that key.
  static std::string deviceIdFor(const std::string& keyId);
  // From now on every city's endpoint is this node (a world with one node serves every free
  // city there).
  void setNode(DraxoNodeEndpoint node);

  // Profiles issued from now on expire this long after issue; zero or less: already expired.
  void setLeaseLifetime(std::chrono::seconds lifetime);
  // Every active session's lease ends now (the status then reports it expired).
  void expireSessions();
  // The next new session is allocated these cities, whatever was asked.
  void allocateNext(std::vector<std::int64_t> cityIds);
  // The capabilities as given, "has_free_config" included.
  void setCapabilities(json::Json data);
  // None: no saved configuration.
  void setSavedConfiguration(std::optional<json::Json> data);
  std::optional<json::Json> savedConfiguration() const;
  // An active session of another device's key, as if the free tier were in use elsewhere.
  std::string startSessionOnAnotherDevice(std::vector<std::int64_t> cityIds, const std::string& countryCode);
  std::vector<FreeSession> sessions() const;
  // The ids of the challenges issued, in order.
  std::vector<std::string> challenges() const;

 private:
  BackendAnswer status() const;
  BackendAnswer saveConfiguration(const ReceivedRequest& request);
  BackendAnswer newSession(const json::Json& body);
  BackendAnswer refresh(const json::Json& body);
  BackendAnswer endSession(const json::Json& body);
  BackendAnswer challenge(const json::Json& body);
  // The domestic policy {rules_version, country_code, domains} for a country, or none.
  std::optional<json::Json> policyFor(const std::string& countryCode) const;
  std::optional<std::vector<std::int64_t>> cityIdsOf(const json::Json& value) const;
  bool cityAvailable(std::int64_t cityId) const;
  FreeSession* activeSession();
  BackendAnswer capabilities() const;
  // Authorises the session's key on the node through the settings' authorizer; true
  // without one.
  bool authorize(const FreeSession& session) const;
  json::Json endpointsFor(const FreeSession& session) const;
  BackendAnswer sessionReply(FreeSession& session);
  std::string configRevision() const;
  time::WallTime now() const;

  mutable std::mutex _mutex;
  const time::Clock* _clock;
  DraxoProfileSigner _signer;
  std::function<bool(const DraxoEnrolledDevice&)> _authorizer;
  std::optional<DraxoNodeEndpoint> _node;
  std::chrono::seconds _leaseLifetime;
  json::Json _capabilities;
  bool _capabilitiesGiven = false;
  json::Json _locations;
  json::Json _nodes;
  std::optional<json::Json> _saved;
  int _revision = 1;
  std::vector<FreeSession> _sessions;
  std::vector<std::string> _challenges;
  std::optional<std::vector<std::int64_t>> _nextAllocation;
};

}  // namespace korvel::testing::backend
