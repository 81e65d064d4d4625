#pragma once

// NopayBackend: the free test drive's API of the test backend ("/nopay/..." under any API
// base path, on the main and mirror servers and through a door), with the trials it grants.
// Every answer is in the API's envelope {"status": "success", "data": ...}; refusals are
// {"status": "error", "error_code", "message", "error": {"code", "message"}} and may carry
// "detail" and "retry_after_seconds".
//
//   GET  /nopay/offer      ?platform&install&build&lang -> {contract "nopay-1", eligible,
//                          reason, flow, arm, audience ("guest" without a bearer;
//                          "signed_in_no_service" for an account without a service of its
//                          own; none, with eligible false and reason "has_service", for one
//                          that owns a service), minutes, offer_id, offer_ttl_s,
//                          price_hint, doors_scope, return_window, server_now}; a platform
//                          other than "windows": eligible false, reason "platform"; a build
//                          below minBuild: reason "min_build"; each configure makes a new
//                          offer (a new offer_id)
//   POST /nopay/start      {attempt_id, offer_id, platform, ..., flow, price_shown, quiz}
//                          -> {contract, trial_id, trial_secret (43 URL-safe base64
//                          characters), flow, arm, minutes, start_expires_at, country,
//                          direct_country, doors_scope, doors [{id, host, ip, port, base,
//                          spki_sha256}], pair_available, prepare, pick, singles, entries,
//                          pair_reason_hint, status}; refusals: 409 "offer_stale" (an
//                          offer_id other than the current offer's), 400 "bad_request" (no
//                          attempt_id or platform other than "windows"), the offer's reason
//                          when not eligible (403), refuseStart
//   Every call below needs "X-Nopay-Trial: <trial id>:<trial secret>" of a trial this
//   backend issued: missing, malformed, an unknown id or the wrong secret answer 401
//   "unauthorized".
//   POST /nopay/connect    {request_id, mode, cid | entry_cid + exit_rank, key_id,
//                          public_key, n, prepare, ...}; header "X-Korvel-Draxo-Port" (a
//                          port of draxoPorts, or "auto": the first) -> {request_id,
//                          attempt_no, mode, prepared, envelope (a Draxo profile signed as
//                          the free tier's: the settings' profile key, device id of the key
//                          id, node user "kd_..." on every endpoint, resolver 10.203.0.1,
//                          features tcp and udp, the entry first), lease_s, route {entry,
//                          exit}, ru_direct, status, ipv6}; the key is authorised on the node
//                          first (settings' draxoNodeAuthorizer; refused: 503
//                          "candidate_unavailable" detail "node_unavailable"); 400
//                          "bad_request" (no request_id, no Ed25519 key), 404
//                          "candidate_unknown", 409 "expired" (trial ended or its start
//                          window passed), refuseConnect
//   POST /nopay/confirm    {request_id of an issued connect, tunnel_ms, checks} -> {status,
//                          deadline_ms, warn_at_s}; the first confirm starts the trial's
//                          time (expires_at = now + minutes); 409 "lease_lapsed" after the
//                          connect's lease, 400 "bad_request" for an unknown request id
//   POST /nopay/extend     {request_id, reason} -> {status, deadline_ms, warn_at_s}: the one
//                          bonus (settings' bonus) added to the time, or a new session of it
//                          after an expiry; 409 "wrong_state" when none is left
//   GET  /nopay/status     -> {status}
//   POST /nopay/heartbeat  {phase "pause_start" | "beat" | "pause_end", cause} -> {status}:
//                          the time stands still while paused (at most pauseLimit); 409
//                          "wrong_state" for a phase the trial is not in
//   POST /nopay/switch     {request_id, kind "exit" | "route" | "local_direct" | "ipv6",
//                          reason "user" | "check_failed", cid, exit_rank, entry_cid,
//                          local_direct, ipv6, pair, key_id, public_key} -> a connect record
//                          (as connect) with reconnect_required (false for local_direct and
//                          ipv6) and changed {from, to}; a user switch takes one of
//                          switches_left: 409 "switch_limit" at 0; 409 "wrong_state" unless
//                          active or connecting
//   POST /nopay/stop       {reason "paid" | "cancel_pick" | "signed_in_existing"} -> {status,
//                          summary}: ended with "paid", "cancelled" or "existing_customer"
//   POST /nopay/end-seen   -> {status} with ended_unseen false
//   GET|HEAD /nopay-checks/<site>  the route checks' sites on this server (no credentials):
//                          "generate_204" answers 204, "speed" a body of its "bytes" query
//                          (at most 1 MiB), every other site 200; checkTargetUrl names them
//
// The server's clock (the settings' clock, a test's virtual one) drives every time: a
// status read after expires_at ends the trial ("expired", ended_unseen, bonus_available
// while the bonus is left), one after a pause's limit resumes it, one after the start
// window of a trial never confirmed ends it ("abandoned").
//
// Test controls (thread-safe): configure / settings, setNode (every candidate on one node),
// refuseStart and refuseConnect (a route's connect refused with a code, a detail and a
// retry-after, for some or all requests), moveExpiry (a new expires_at, with or without
// lease_synced), endTrial (ends a trial with a reason, e.g. "revoked"), patchStatus
// (members laid over every status answered; null: none), watchConnects (told of every
// profile issued, as it is issued), trials / trial to read back. The
// GET /nopay/last-test record is the service API's (service_api/nopay_routes.h); POST
// /events is the analytics routes' (service_api/analytics_routes.h).

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "testing/backend/core/backend_answer.h"
#include "testing/backend/core/backend_settings.h"
#include "testing/backend/core/received_request.h"
#include "testing/backend/core/draxo_profile_signer.h"
#include "testing/backend/nopay/nopay_settings.h"
#include "testing/backend/nopay/nopay_trial.h"

namespace korvel::testing::backend {

// A scripted refusal of a test-drive call.
struct NopayRefusal {
  int status = 409;
  std::string code;
  std::string detail;
  std::optional<int> retryAfterS;
  int times = -1;  // how many requests it refuses; -1: all until cleared
};

class NopayBackend {
 public:
  explicit NopayBackend(const BackendSettings& settings);

  // The answer to a test-drive call; none for other routes ("/nopay/last-test" included).
  std::optional<BackendAnswer> answer(const ReceivedRequest& request);

  // The terms of trials and offers from now on (trials already granted keep their times).
  void configure(NopaySettings settings);
  NopaySettings settings() const;
  // Every candidate, entry and exit is on this node from now on.
  void setNode(const DraxoNodeEndpoint& node);

  // None: starts are served again.
  void refuseStart(std::optional<NopayRefusal> refusal);
  // Connects to this candidate (a single's cid or an entry's cid) are refused; none lifts it.
  void refuseConnect(const std::string& cid, std::optional<NopayRefusal> refusal);
  // The trial's end moves to `at`; with leaseSynced false the status says so.
  void moveExpiry(std::int64_t trialId, time::WallTime at, bool leaseSynced = true);
  // The trial ends now for this reason ("revoked", "traffic_cap", ...).
  void endTrial(std::int64_t trialId, const std::string& reason);
  // Members laid over every status record answered from now on; null: none.
  void patchStatus(json::Json members);
  // Told of every connect profile issued, on the server's thread before the answer leaves
  // (so before the client can dial the node it names); it must not call the backend back.
  // Empty: nobody is told.
  void watchConnects(std::function<void(const NopayIssuedConnect&)> watcher);
  // Whether the signed-in account owns a service (the backend server reads its services);
  // empty: it owns none.
  void setOwnsService(std::function<bool()> ownsService);

  std::vector<NopayTrial> trials() const;
  std::optional<NopayTrial> trial(std::int64_t id) const;
  // The trial granted last, if any.
  std::optional<NopayTrial> latestTrial() const;
  // The device id the profiles of a tunnel key name (32 lower-case hex digits).
  static std::string deviceIdFor(const std::string& keyId);
  // The address of a route-check site served here, under `origin` ("https://host:port").
  static std::string checkTargetUrl(const std::string& origin, const std::string& site);

 private:
  BackendAnswer offer(const ReceivedRequest& request);
  BackendAnswer start(const json::Json& body);
  BackendAnswer connect(const ReceivedRequest& request, NopayTrial& trial, const json::Json& body);
  BackendAnswer confirm(NopayTrial& trial, const json::Json& body);
  BackendAnswer extend(NopayTrial& trial);
  BackendAnswer heartbeat(NopayTrial& trial, const json::Json& body);
  BackendAnswer switchRoute(const ReceivedRequest& request, NopayTrial& trial, const json::Json& body);
  BackendAnswer stop(NopayTrial& trial, const json::Json& body);
  BackendAnswer endSeen(NopayTrial& trial);
  std::optional<BackendAnswer> checkTarget(const ReceivedRequest& request);

  // The trial the request's credentials name, or the 401 refusal.
  NopayTrial* trialOf(const ReceivedRequest& request);
  // Brings the trial's state up to the clock: expiry, lapsed pause, lapsed start window.
  void advance(NopayTrial& trial);
  void end(NopayTrial& trial, const std::string& reason, time::WallTime at);
  json::Json statusOf(const NopayTrial& trial) const;
  BackendAnswer withStatus(const NopayTrial& trial, json::Json data = json::Json::object()) const;
  BackendAnswer deadlineAnswer(const NopayTrial& trial) const;
  // The connect record of a profile issued for the trial's key on that route, or a refusal.
  std::optional<BackendAnswer> issue(NopayTrial& trial, NopayIssuedConnect connect, const std::string& portHint,
                                     json::Json& record);
  std::optional<NopayRefusal> takeRefusal(std::optional<NopayRefusal>& slot);
  const NopayNode* single(const std::string& cid) const;
  const NopayEntry* entry(const std::string& cid) const;
  std::string offerId() const;
  time::WallTime now() const;

  mutable std::mutex _mutex;
  const time::Clock* _clock;
  DraxoProfileSigner _signer;
  std::function<bool(const DraxoEnrolledDevice&)> _authorizer;
  NopaySettings _settings;
  int _offerRevision = 1;
  std::int64_t _nextTrialId = 5001;
  std::map<std::int64_t, NopayTrial> _trials;
  std::optional<NopayRefusal> _startRefusal;
  std::map<std::string, NopayRefusal> _connectRefusals;
  json::Json _statusPatch;
  std::function<void(const NopayIssuedConnect&)> _connectWatcher;
  std::function<bool()> _ownsService;
};

}  // namespace korvel::testing::backend
