/*
 * Answers the "/nopay/" and "/nopay-checks/" routes of a test backend, keeping its trials in
 * memory and letting a test steer the outcomes. Requests enter through answer, which takes the
 * lock, finds the trial from its header and lets advance apply the time that has passed before an
 * action runs. A trial goes from start through connect, which issues a signed profile under a
 * lease, to confirm, which sets the clock running; switch, extend, heartbeat and stop then change
 * it. Settings, trials, planned refusals and the status patch are shared state under one mutex,
 * and the private helpers rely on answer already holding it.
 */
#include "testing/backend/nopay/nopay_backend.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "lib/crypto/base64.h"
#include "lib/crypto/random_source.h"
#include "lib/crypto/secure_memory.h"
#include "lib/crypto/sha256.h"
#include "lib/ssh/authorized_keys.h"
#include "lib/ssh/public_key.h"
#include "lib/time/iso8601.h"
#include "lib/time/system_clock.h"
#include "testing/backend/core/json_input.h"

namespace korvel::testing::backend {

namespace {

constexpr const char* kPrefix = "/nopay/";
// Does not begin with "/nopay/", since a hyphen follows "nopay", so a route can match only one of
// the two prefixes.
constexpr const char* kChecksPrefix = "/nopay-checks/";
constexpr const char* kContract = "nopay-1";
constexpr std::size_t kMaxIdBytes = 128;

// A missing member, a member of another type and an empty text all come back as empty, so callers
// need only one test for "not given".
std::string textOf(const json::Json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only JSON integers count: 2 is taken, while 2.0 and "2" give nullopt. Callers can thus tell a
// missing number from a zero.
std::optional<std::int64_t> intOf(const json::Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<std::int64_t>();
}

// Keeps "not given" apart from false. The prepare and pair flags default to false with value_or,
// while the local_direct and ipv6 switches refuse a missing value.
std::optional<bool> boolOf(const json::Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

// A request id, attempt id or key id: a non-empty text of bounded length.
bool usableId(const std::string& id) { return !id.empty() && id.size() <= kMaxIdBytes; }

// Gives nullopt both for text that does not parse as a single key and for a valid key of another
// type, so callers answer both cases alike.
std::optional<ssh::PublicKey> ed25519KeyOf(const std::string& text) {
  runtime::Result<ssh::PublicKey> key = ssh::parseSingleKey(text);
  if (!key || key->type() != ssh::kKeyTypeEd25519) return std::nullopt;
  return std::move(*key);
}

// Turns a refusal planned by a test into an answer. The wait is given twice, as a body member and
// as the Retry-After header, so a client can read either one.
BackendAnswer refused(const NopayRefusal& r) {
  BackendAnswer answer = refusal(r.status, r.code, "Refused by the test backend");
  if (!r.detail.empty()) answer.body["detail"] = r.detail;
  if (r.retryAfterS) {
    answer.body["retry_after_seconds"] = *r.retryAfterS;
    answer.headers.emplace_back("Retry-After", std::to_string(*r.retryAfterS));
  }
  return answer;
}

BackendAnswer refusedWithDetail(int status, const std::string& code, const std::string& message,
                                const std::string& detail) {
  BackendAnswer answer = refusal(status, code, message);
  answer.body["detail"] = detail;
  return answer;
}

// Tests only that a token is present. "Bearer " is 7 characters long, so a size above 7 means at
// least one character follows it.
bool hasBearer(const ReceivedRequest& request) {
  const std::string value = request.header("Authorization");
  return value.size() > 7 && value.compare(0, 7, "Bearer ") == 0;
}

// 43 characters of the URL-safe base64 alphabet: 32 random bytes without padding.
std::string newSecret() {
  std::array<std::uint8_t, 32> bytes{};
  crypto::fillRandom(bytes);
  return crypto::base64Encode(bytes, crypto::Base64Alphabet::Url, crypto::Base64Padding::Without);
}

// The shape shared by single candidates and entries. Members without a known value are sent as
// null rather than left out, so the set of keys stays the same for every node.
json::Json candidateJson(const NopayNode& n) {
  json::Json c = {{"cid", n.cid},
                  {"label", n.label},
                  {"host", n.endpoint.host},
                  {"port", n.endpoint.port},
                  {"country", n.country},
                  {"country_name", n.countryName},
                  {"city_name", n.cityName},
                  {"region", n.region},
                  {"rtt_hint_ms", nullptr}};
  c["ru_open"] = n.ruOpen ? json::Json(*n.ruOpen) : json::Json(nullptr);
  return c;
}

json::Json entryJson(const NopayEntry& e) {
  json::Json c = candidateJson(e.node);
  // For an entry this value is reported per exit instead, in the list built below.
  c.erase("ru_open");
  json::Json exits = json::Json::array();
  for (const NopayExit& x : e.exits) {
    exits.push_back(json::Json{{"xid", x.node.cid},
                               {"rank", x.rank},
                               {"country", x.node.country},
                               {"country_name", x.node.countryName},
                               {"ping_ms", x.pingMs ? json::Json(*x.pingMs) : json::Json(nullptr)},
                               {"ru_open", x.node.ruOpen ? json::Json(*x.node.ruOpen) : json::Json(nullptr)}});
  }
  c["exits"] = std::move(exits);
  return c;
}

// An empty pin is sent as null, so a client can tell "no pin" from a pin value.
json::Json doorJson(const NopayDoorEntry& d) {
  return json::Json{{"id", d.id},     {"host", d.host}, {"ip", d.ip},
                    {"port", d.port}, {"base", d.base},
                    {"spki_sha256", d.spkiSha256.empty() ? json::Json(nullptr) : json::Json(d.spkiSha256)}};
}

// Looks for the rank's value, not its position in the list. The pointer leads into the entry's own
// vector, so callers copy the node out while the settings are still locked.
const NopayExit* exitByRank(const NopayEntry& entry, std::int64_t rank) {
  for (const NopayExit& x : entry.exits) {
    if (x.rank == rank) return &x;
  }
  return nullptr;
}

// Compares host and port only; two endpoints that differ just in host key or IPv6 address count as
// the same node.
bool sameNode(const DraxoNodeEndpoint& a, const DraxoNodeEndpoint& b) { return a.host == b.host && a.port == b.port; }

std::int64_t unixMillis(time::WallTime t) { return time::toUnixMillis(t); }

}  // namespace

// Without a clock in the settings the system clock is used. Every time decision here goes through
// _clock, so a test that passes its own clock controls leases, pauses and expiry.
NopayBackend::NopayBackend(const BackendSettings& settings)
    : _clock(settings.clock != nullptr ? settings.clock : &time::SystemClock::instance()),
      _signer(settings.draxoProfileKeyId, settings.draxoProfileSeed, settings.draxoProfileContext),
      _authorizer(settings.draxoNodeAuthorizer),
      _settings(NopaySettings::defaults()) {}

time::WallTime NopayBackend::now() const { return _clock->wallNow(); }

// Builds the address that checkTarget answers: for the site "speed" it is the origin followed by
// "/nopay-checks/speed".
std::string NopayBackend::checkTargetUrl(const std::string& origin, const std::string& site) {
  return origin + kChecksPrefix + site;
}

// Derived from the key id alone: the first 32 hex digits, or 16 bytes, of a SHA-256 hash. The same
// key id therefore gives the same device in every connect and every trial, and a new key id gives
// a new device.
std::string NopayBackend::deviceIdFor(const std::string& keyId) {
  return crypto::sha256Hex(crypto::asBytes("nopay-device:" + keyId)).substr(0, 32);
}

// Changes with each configure call. A client that read "offer-3" and starts after the next
// configure gets offer_stale, because start then expects "offer-4".
std::string NopayBackend::offerId() const { return "offer-" + std::to_string(_offerRevision); }

// Trials already started keep the flow, arm, allowed time and switch count copied at their start.
// Lease, bonus, pause limit and the node lists are read from the settings at each call, so a new
// configuration reaches running trials there.
void NopayBackend::configure(NopaySettings settings) {
  std::lock_guard lock(_mutex);
  _settings = std::move(settings);
  ++_offerRevision;
}

NopaySettings NopayBackend::settings() const {
  std::lock_guard lock(_mutex);
  return _settings;
}

// Points every candidate at one node while the cids stay as they are. The offer revision is not
// raised, so offers already read remain usable, and routes already issued keep their copy of the
// old endpoint.
void NopayBackend::setNode(const DraxoNodeEndpoint& node) {
  std::lock_guard lock(_mutex);
  for (NopayNode& n : _settings.singles) n.endpoint = node;
  for (NopayEntry& e : _settings.entries) {
    e.node.endpoint = node;
    for (NopayExit& x : e.exits) x.node.endpoint = node;
  }
}

// Passing nullopt clears a planned refusal. How often a set one applies is decided by its times
// member; see takeRefusal.
void NopayBackend::refuseStart(std::optional<NopayRefusal> refusal) {
  std::lock_guard lock(_mutex);
  _startRefusal = std::move(refusal);
}

// The cid is matched against the node the tunnel enters on. For a pair that is the entry's cid, so
// a refusal planned for an exit's cid does not affect pairs.
void NopayBackend::refuseConnect(const std::string& cid, std::optional<NopayRefusal> refusal) {
  std::lock_guard lock(_mutex);
  if (refusal) {
    _connectRefusals[cid] = *refusal;
  } else {
    _connectRefusals.erase(cid);
  }
}

void NopayBackend::moveExpiry(std::int64_t trialId, time::WallTime at, bool leaseSynced) {
  std::lock_guard lock(_mutex);
  auto it = _trials.find(trialId);
  if (it == _trials.end()) return;
  NopayTrial& t = it->second;
  // The allowed time moves by the same amount as the deadline, so the two stay in step: moving the
  // expiry from 10:10 to 10:08 takes 120 seconds off. Without an earlier deadline there is no
  // difference to apply.
  if (t.expiresAt) t.allowedS += std::chrono::duration_cast<std::chrono::seconds>(at - *t.expiresAt).count();
  t.expiresAt = at;
  t.leaseSynced = leaseSynced;
}

void NopayBackend::endTrial(std::int64_t trialId, const std::string& reason) {
  std::lock_guard lock(_mutex);
  auto it = _trials.find(trialId);
  if (it == _trials.end() || it->second.state == "ended") return;
  end(it->second, reason, now());
  // Set after end, which leaves this flag alone. Ends the client did not ask for are marked unseen
  // until end-seen arrives; a stop by the client is not.
  it->second.endedUnseen = true;
}

void NopayBackend::setOwnsService(std::function<bool()> ownsService) {
  std::lock_guard lock(_mutex);
  _ownsService = std::move(ownsService);
}

void NopayBackend::watchConnects(std::function<void(const NopayIssuedConnect&)> watcher) {
  std::lock_guard lock(_mutex);
  _connectWatcher = std::move(watcher);
}

// Kept until replaced. A value that is not an object, such as null, switches the patch off,
// because statusOf applies objects only.
void NopayBackend::patchStatus(json::Json members) {
  std::lock_guard lock(_mutex);
  _statusPatch = std::move(members);
}

std::vector<NopayTrial> NopayBackend::trials() const {
  std::lock_guard lock(_mutex);
  std::vector<NopayTrial> out;
  for (const auto& [id, t] : _trials) out.push_back(t);
  return out;
}

std::optional<NopayTrial> NopayBackend::trial(std::int64_t id) const {
  std::lock_guard lock(_mutex);
  auto it = _trials.find(id);
  if (it == _trials.end()) return std::nullopt;
  return it->second;
}

// Ids are handed out in rising order and the map is sorted by id, so its last element is the
// newest trial.
std::optional<NopayTrial> NopayBackend::latestTrial() const {
  std::lock_guard lock(_mutex);
  if (_trials.empty()) return std::nullopt;
  return _trials.rbegin()->second;
}

// Consumes one use of a planned refusal. With times at 2, two calls are refused and the second
// clears the slot, so the third goes through. With times at 0 the refusal is never counted down
// and stays until it is replaced or cleared.
std::optional<NopayRefusal> NopayBackend::takeRefusal(std::optional<NopayRefusal>& slot) {
  if (!slot) return std::nullopt;
  // Copied first, because the next line may empty the slot.
  NopayRefusal r = *slot;
  if (slot->times > 0 && --slot->times == 0) slot.reset();
  return r;
}

// The pointer leads into _settings and is good only while the lock is held, as configure replaces
// the whole list. Callers copy the node into the route they issue.
const NopayNode* NopayBackend::single(const std::string& cid) const {
  for (const NopayNode& n : _settings.singles) {
    if (n.cid == cid) return &n;
  }
  return nullptr;
}

// Matches the entry's own cid, not those of its exits; an exit is then chosen by rank. The pointer
// has the same lifetime rule as the one from single.
const NopayEntry* NopayBackend::entry(const std::string& cid) const {
  for (const NopayEntry& e : _settings.entries) {
    if (e.node.cid == cid) return &e;
  }
  return nullptr;
}

// Returns nullopt for routes that are not handled here, which differs from a refusal: the caller
// may still answer the request in another way.
std::optional<BackendAnswer> NopayBackend::answer(const ReceivedRequest& request) {
  // Comes before the lock, as the check sites use no shared state.
  if (request.route.rfind(kChecksPrefix, 0) == 0) return checkTarget(request);
  if (request.route.rfind(kPrefix, 0) != 0) return std::nullopt;
  const std::string action = request.route.substr(std::string(kPrefix).size());
  static const std::vector<std::string> gets = {"offer", "status"};
  static const std::vector<std::string> posts = {"start",     "connect", "confirm", "extend",
                                                 "heartbeat", "switch",  "stop",    "end-seen"};
  const bool isGet = std::find(gets.begin(), gets.end(), action) != gets.end();
  const bool isPost = std::find(posts.begin(), posts.end(), action) != posts.end();
  if (!isGet && !isPost) return std::nullopt;  // "last-test" and unknown calls
  if ((isGet && request.method != "GET") || (isPost && request.method != "POST")) {
    return refusal(405, "bad_request", "Method not allowed");
  }
  // Held until the answer is built. The callbacks for service ownership, node authorisation and
  // connect watching therefore run with the lock held.
  std::lock_guard lock(_mutex);
  if (action == "offer") return offer(request);
  const bool needsBody = action != "status" && action != "end-seen";
  std::optional<json::Json> body;
  if (needsBody) body = readJsonBody(request.body);
  // Handled before the trial lookup, because the client gets its credentials from this very call.
  if (action == "start") {
    if (!body) return refusal(400, "bad_request", "The request body is not a JSON object");
    return start(*body);
  }
  NopayTrial* t = trialOf(request);
  if (t == nullptr) return refusal(401, "unauthorized", "No test drive of these credentials");
  // Must run before any action. No timer ends a trial, so a deadline that passed between two
  // requests takes effect here, and the actions can trust the state they read.
  advance(*t);
  // Tested after the credentials, so a request with both a bad trial header and a bad body is
  // answered with 401. Past this line the actions that take a body can dereference it.
  if (needsBody && !body) return refusal(400, "bad_request", "The request body is not a JSON object");
  if (action == "connect") return connect(request, *t, *body);
  if (action == "confirm") return confirm(*t, *body);
  if (action == "extend") return extend(*t);
  if (action == "heartbeat") return heartbeat(*t, *body);
  if (action == "switch") return switchRoute(request, *t, *body);
  if (action == "stop") return stop(*t, *body);
  if (action == "end-seen") return endSeen(*t);
  return withStatus(*t);  // status
}

// The route checks' sites: 204 for a connectivity check, 2xx for every other site; a
// speed target's body is the size its "bytes" query asks for (at most a megabyte).
std::optional<BackendAnswer> NopayBackend::checkTarget(const ReceivedRequest& request) {
  if (request.method != "GET" && request.method != "HEAD") return refusal(405, "bad_request", "Method not allowed");
  const std::string site = request.route.substr(std::string(kChecksPrefix).size());
  if (site == "generate_204") return BackendAnswer{204, json::Json()};
  if (site == "speed") {
    std::size_t bytes = 0;
    const std::string asked = request.queryValue("bytes");
    // A missing or non-numeric value, or one too large for the type, leaves bytes at 0 and the
    // fill empty; "5" gives "xxxxx".
    std::from_chars(asked.data(), asked.data() + asked.size(), bytes);
    return BackendAnswer{200, json::Json{{"fill", std::string(std::min<std::size_t>(bytes, 1 << 20), 'x')}}};
  }
  return BackendAnswer{200, json::Json{{"site", site}}};
}

// Reads a header of the form "id:secret". In "17:abc" the colon is at position 2, the id is 17 and
// the secret is "abc". Every failure gives the same null result, so the client is not told whether
// the id or the secret was wrong.
NopayTrial* NopayBackend::trialOf(const ReceivedRequest& request) {
  const std::string value = request.header("X-Nopay-Trial");
  const std::size_t colon = value.find(':');
  // Refuses an empty id or an empty secret. At most 18 characters may precede the colon, which
  // keeps any decimal id within 64 bits.
  if (colon == std::string::npos || colon == 0 || colon > 18 || colon + 1 >= value.size()) return nullptr;
  std::int64_t id = 0;
  const char* first = value.data();
  const auto [end, error] = std::from_chars(first, first + colon, id);
  // The number must reach exactly to the colon, so "17x:abc" is refused instead of being read as
  // 17.
  if (error != std::errc() || end != first + colon || id <= 0) return nullptr;
  auto it = _trials.find(id);
  if (it == _trials.end()) return nullptr;
  const std::string_view secret = std::string_view(value).substr(colon + 1);
  // The comparison time does not depend on where the first difference lies, so it gives no hint of
  // how much of a secret matched.
  if (!crypto::constantTimeEqual(crypto::asBytes(secret), crypto::asBytes(it->second.secret))) return nullptr;
  return &it->second;
}

// The time is passed in because an end is often noticed late: advance gives the moment the
// deadline passed, not the moment of the request.
void NopayBackend::end(NopayTrial& trial, const std::string& reason, time::WallTime at) {
  trial.state = "ended";
  trial.endReason = reason;
  trial.endedAt = at;
  trial.pauseUntil.reset();
  trial.pauseStartedAt.reset();
  // Open connects can no longer be confirmed, even if extend reopens the trial. The route itself
  // is kept, so a reopened trial can still switch from it.
  trial.issued.clear();
}

// Brings a trial up to the present. The order of the steps matters: a pause that ran out must be
// closed first, so that the expiry test sees the new deadline. With 300 seconds left, a pause
// limit at 10:10 and a request at 10:20, the trial resumes as of 10:10, gets the deadline 10:15
// and is ended as of 10:15, all in this one call.
void NopayBackend::advance(NopayTrial& trial) {
  const time::WallTime at = now();
  if (trial.state == "paused" && trial.pauseUntil && at >= *trial.pauseUntil) {
    // The pause ran out: the time runs again from the pause's limit.
    const time::WallTime resumed = *trial.pauseUntil;
    // A paused trial has both pause times set: pause_start sets them together and each way out of
    // the pause clears them together.
    trial.pauseUsedS += std::chrono::duration_cast<std::chrono::seconds>(resumed - *trial.pauseStartedAt).count();
    trial.expiresAt = resumed + std::chrono::seconds(trial.pausedRemainingS);
    trial.pauseUntil.reset();
    trial.pauseStartedAt.reset();
    trial.state = "active";
  }
  // Applies to active trials only. During a pause expiresAt still holds the old deadline, which
  // may pass without ending the trial.
  if (trial.state == "active" && trial.expiresAt && at >= *trial.expiresAt) {
    end(trial, "expired", *trial.expiresAt);
    trial.endedUnseen = true;
  }
  // Only a trial that was never confirmed can be abandoned; once connectedAt is set, the start
  // window no longer matters.
  if ((trial.state == "started" || trial.state == "connecting") && !trial.connectedAt && at >= trial.startExpiresAt) {
    end(trial, "abandoned", trial.startExpiresAt);
  }
}

// The patch is laid over the computed status member by member. It works on top-level members, so a
// nested object in the patch replaces the whole computed one.
json::Json NopayBackend::statusOf(const NopayTrial& trial) const {
  json::Json status = trialStatusJson(trial, _settings, now());
  if (_statusPatch.is_object()) {
    for (auto it = _statusPatch.begin(); it != _statusPatch.end(); ++it) status[it.key()] = it.value();
  }
  return status;
}

// Overwrites any "status" already in data. Callers change the trial first, so that the answer
// shows the new state.
BackendAnswer NopayBackend::withStatus(const NopayTrial& trial, json::Json data) const {
  data["status"] = statusOf(trial);
  return success(std::move(data));
}

// The answer to confirm and extend, the two calls that set a new deadline. The deadline is also
// given in Unix milliseconds, beside the ISO 8601 texts used elsewhere.
BackendAnswer NopayBackend::deadlineAnswer(const NopayTrial& trial) const {
  json::Json warn = json::Json::array();
  for (int s : _settings.warnAtS) warn.push_back(s);
  json::Json data = {{"status", statusOf(trial)},
                     {"deadline_ms", trial.expiresAt ? json::Json(unixMillis(*trial.expiresAt)) : json::Json(nullptr)},
                     {"warn_at_s", std::move(warn)}};
  return success(std::move(data));
}

BackendAnswer NopayBackend::offer(const ReceivedRequest& request) {
  int build = 0;
  const std::string given = request.queryValue("build");
  // A build that is missing or not a number stays 0 and so falls below any positive minimum.
  std::from_chars(given.data(), given.data() + given.size(), build);
  // The first obstacle decides the reason: the configured one, then platform, build and an
  // existing service. A later check cannot replace an earlier reason because each requires that
  // the client is still eligible.
  bool eligible = _settings.eligible;
  std::string reason = _settings.reason;
  if (eligible && request.queryValue("platform") != "windows") {
    eligible = false;
    reason = "platform";
  } else if (eligible && _settings.minBuild > 0 && build < _settings.minBuild) {
    eligible = false;
    reason = "min_build";
  }
  const bool signedIn = hasBearer(request);
  // Worked out even when the client is already ineligible, since the audience below depends on it.
  // A guest is never asked about, and without a callback the answer is no.
  const bool ownsService = signedIn && _ownsService && _ownsService();
  if (eligible && ownsService) {
    eligible = false;
    reason = "has_service";
  }
  // An ineligible answer always carries a reason, even when the settings give none.
  if (!eligible && reason.empty()) reason = "disabled";
  json::Json data = {{"contract", kContract},
                     {"eligible", eligible},
                     {"reason", reason.empty() ? json::Json(nullptr) : json::Json(reason)},
                     {"flow", _settings.flow},
                     {"arm", _settings.arm},
                     {"audience", !signedIn      ? json::Json("guest")
                                  : !ownsService ? json::Json("signed_in_no_service")
                                                 : json::Json(nullptr)},
                     {"minutes", _settings.minutes},
                     {"offer_id", offerId()},
                     {"offer_ttl_s", _settings.offerTtlS},
                     {"price_hint", _settings.priceHint},
                     {"doors_scope", _settings.doorsScope},
                     {"return_window", {{"open", false}, {"bonus_available", false}}},
                     {"server_now", time::formatIso8601(now())}};
  return success(std::move(data));
}

BackendAnswer NopayBackend::start(const json::Json& body) {
  // Comes before the body is checked, so a planned refusal is used up even by a start that would
  // have been refused anyway.
  if (std::optional<NopayRefusal> r = takeRefusal(_startRefusal)) return refused(*r);
  const std::string attemptId = textOf(body, "attempt_id");
  if (!usableId(attemptId) || textOf(body, "platform") != "windows") {
    return refusal(400, "bad_request", "attempt_id and platform \"windows\" are required");
  }
  if (textOf(body, "offer_id") != offerId()) return refusal(409, "offer_stale", "The offer has changed");
  if (!_settings.eligible) {
    return refusal(403, _settings.reason.empty() ? "disabled" : _settings.reason, "No test drive for this client");
  }
  NopayTrial trial;
  trial.id = _nextTrialId++;
  trial.secret = newSecret();
  trial.offerId = offerId();
  trial.attemptId = attemptId;
  trial.flow = _settings.flow;
  trial.arm = _settings.arm;
  trial.startedAt = now();
  trial.startExpiresAt = trial.startedAt + _settings.startWindow;
  // Widened before the multiplication so that it is done in 64 bits; 15 minutes give 900 seconds.
  // The clock does not run yet, as confirm adds this amount to the time of the first connection.
  trial.allowedS = std::int64_t{_settings.minutes} * 60;
  trial.switchesLeft = _settings.switches;
  // From here on t refers to the stored trial; the local one has been moved from.
  const NopayTrial& t = _trials.emplace(trial.id, std::move(trial)).first->second;

  json::Json singles = json::Json::array();
  for (const NopayNode& n : _settings.singles) singles.push_back(candidateJson(n));
  json::Json entries = json::Json::array();
  for (const NopayEntry& e : _settings.entries) entries.push_back(entryJson(e));
  json::Json doors = json::Json::array();
  for (const NopayDoorEntry& d : _settings.doors) doors.push_back(doorJson(d));
  json::Json data = {
      {"contract", kContract},
      {"trial_id", t.id},
      {"trial_secret", t.secret},
      {"flow", t.flow},
      {"arm", t.arm},
      {"minutes", _settings.minutes},
      {"start_expires_at", time::formatIso8601(t.startExpiresAt)},
      {"country",
       {{"code", _settings.countryCode},
        {"name", _settings.countryName},
        {"basis", "ip"},
        {"check_url", _settings.checkUrl.empty() ? json::Json(nullptr) : json::Json(_settings.checkUrl)}}},
      {"direct_country", nullptr},
      {"doors_scope", _settings.doorsScope},
      {"doors", std::move(doors)},
      {"pair_available", _settings.pairAvailable},
      {"prepare", _settings.prepare},
      {"pick", _settings.pick},
      {"singles", std::move(singles)},
      {"entries", std::move(entries)},
      {"pair_reason_hint", _settings.pairReasonHint.empty() ? json::Json(nullptr) : json::Json(_settings.pairReasonHint)},
      {"status", statusOf(t)},
  };
  return success(std::move(data));
}

// Builds one connect for both connect and switch. A refusal comes back as the answer and leaves
// the trial as it was; on success the result is nullopt and record holds the data to send. The
// caller must put the new key into the trial beforehand and restore the old one on a refusal.
std::optional<BackendAnswer> NopayBackend::issue(NopayTrial& trial, NopayIssuedConnect connect,
                                                 const std::string& portHint, json::Json& record) {
  // The node the tunnel enters on: the entry of a pair, or the exit itself for a single. It refers
  // into connect, so it must not be used after connect is moved at the end.
  const NopayNode& first = connect.entry ? *connect.entry : connect.exit;
  if (auto it = _connectRefusals.find(first.cid); it != _connectRefusals.end()) {
    const NopayRefusal r = it->second;
    // Counts down as takeRefusal does. This point is reached only after the caller has checked the
    // request, so a malformed connect uses up nothing.
    if (it->second.times > 0 && --it->second.times == 0) _connectRefusals.erase(it);
    return refused(r);
  }
  const std::optional<ssh::PublicKey> key = ed25519KeyOf(trial.publicKey);
  if (!key) return refusal(400, "bad_request", "public_key is not one Ed25519 key");
  const std::string deviceId = deviceIdFor(trial.keyId);
  const std::string user = draxoNodeUserFor(deviceId);
  // The node takes the device before the profile names it.
  if (_authorizer && !_authorizer(DraxoEnrolledDevice{.serviceId = "nopay:" + std::to_string(trial.id),
                                                      .deviceId = deviceId,
                                                      .nodeUser = user,
                                                      .authorizedKey = key->authorizedKeyText()})) {
    return refusedWithDetail(503, "candidate_unavailable", "The node cannot take the device now", "node_unavailable");
  }
  // The port the tunnel enters on: one of the node's extra Draxo ports when asked for.
  int entryPort = first.endpoint.port;
  const std::vector<int>& extra = _settings.draxoPorts;
  // With extra ports 443 and 8443, "auto" gives 443 and "8443" gives 8443. "8443x", a port not in
  // the list, or "auto" with an empty list keep the endpoint's own port.
  if (portHint == "auto" && !extra.empty()) {
    entryPort = extra.front();
  } else if (!portHint.empty()) {
    int asked = 0;
    const auto [end, error] = std::from_chars(portHint.data(), portHint.data() + portHint.size(), asked);
    if (error == std::errc() && end == portHint.data() + portHint.size() &&
        std::find(extra.begin(), extra.end(), asked) != extra.end()) {
      entryPort = asked;
    }
  }
  auto endpointJson = [&](const DraxoNodeEndpoint& e, int port) {
    return json::Json{{"host", e.host}, {"ipv6", e.ipv6}, {"port", port}, {"username", user}, {"host_key", e.hostKey}};
  };
  json::Json endpoints = json::Json::array({endpointJson(first.endpoint, entryPort)});
  // An exit on the same host and port as the entry needs no second hop, so after setNode even a
  // pair has a single endpoint.
  if (connect.entry && !sameNode(connect.entry->endpoint, connect.exit.endpoint)) {
    endpoints.push_back(endpointJson(connect.exit.endpoint, connect.exit.endpoint.port));
  }
  const time::WallTime issued = now();
  // Counted from this issue and not from the trial's deadline. The bonus is included whether or
  // not it has been granted.
  const time::WallTime expires = issued + _settings.capS + _settings.bonus;
  json::Json payload = {
      {"protocol", "korvel-draxo"},
      {"profile_schema_version", 1},
      {"wire_major", 1},
      {"subsystem", "korvel-draxo"},
      {"service_id", "nopay:" + std::to_string(trial.id)},
      {"device_id", deviceId},
      {"issued_at", time::formatIso8601(issued)},
      {"expires_at", time::formatIso8601(expires)},
      {"credential", {{"key_id", trial.keyId}, {"public_key", trial.publicKey}}},
      {"endpoint", endpoints.front()},
      {"endpoints", endpoints},
      {"mtu", 1280},
      // The tunnel's resolver as the core serves it, and the features every node has.
      {"dns", json::Json::array({"10.203.0.1"})},
      {"required_features", json::Json::array({"tcp", "udp"})},
  };
  connect.issuedAt = issued;
  const std::string requestId = connect.requestId;
  // Raised before the record is built, so the first connect is attempt 1.
  ++trial.connects;
  json::Json route = {{"entry", connect.entry ? routeNodeJson(*connect.entry) : json::Json(nullptr)},
                      {"exit", routeNodeJson(connect.exit)}};
  // The status stays null here because the callers still change the trial; they fill it in last.
  record = json::Json{{"request_id", requestId},
                      {"attempt_no", trial.connects},
                      {"mode", connect.mode},
                      {"prepared", connect.prepared},
                      {"envelope", _signer.envelope(payload)},
                      {"lease_s", _settings.leaseS.count()},
                      {"route", std::move(route)},
                      {"ru_direct", trial.localDirect},
                      {"status", nullptr},
                      {"ipv6", {{"available", _settings.ipv6Available}, {"enabled", trial.ipv6Enabled}}}};
  // A prepared connect does not become the current route. It waits in issued until confirm picks
  // it, and until then a switch starts from the route before it.
  if (!connect.prepared) trial.route = connect;
  trial.connectLog.push_back(connect);
  if (_connectWatcher) _connectWatcher(connect);
  // Stored under the request id, so a repeated id replaces the earlier connect and its lease
  // starts again.
  trial.issued[requestId] = std::move(connect);
  return std::nullopt;
}

// Checks the request, picks the nodes and leaves the rest to issue. Nothing in the trial changes
// until all of the checks have passed.
BackendAnswer NopayBackend::connect(const ReceivedRequest& request, NopayTrial& trial, const json::Json& body) {
  if (trial.state == "ended") return refusal(409, "expired", "The test drive has ended");
  const std::string requestId = textOf(body, "request_id");
  const std::string mode = textOf(body, "mode");
  const std::string keyId = textOf(body, "key_id");
  const std::string publicKey = textOf(body, "public_key");
  if (!usableId(requestId) || !usableId(keyId) || (mode != "single" && mode != "pair") || !ed25519KeyOf(publicKey)) {
    return refusal(400, "bad_request", "request_id, mode, key_id or public_key are not valid");
  }
  NopayIssuedConnect issued;
  issued.requestId = requestId;
  issued.mode = mode;
  issued.prepared = boolOf(body, "prepare").value_or(false);
  if (mode == "single") {
    const NopayNode* node = single(textOf(body, "cid"));
    if (node == nullptr) return refusal(404, "candidate_unknown", "No such candidate");
    issued.exit = *node;
  } else {
    const NopayEntry* e = entry(textOf(body, "entry_cid"));
    const std::optional<std::int64_t> rank = intOf(body, "exit_rank");
    const NopayExit* x = e != nullptr && rank ? exitByRank(*e, *rank) : nullptr;
    if (x == nullptr) return refusal(404, "candidate_unknown", "No such entry or exit");
    issued.entry = e->node;
    issued.exit = x->node;
  }
  // issue reads the key from the trial, so the new one has to be in place before the call. The old
  // one is kept to be put back if the connect is refused.
  const std::string previousKeyId = trial.keyId;
  const std::string previousKey = trial.publicKey;
  trial.keyId = keyId;
  trial.publicKey = publicKey;
  json::Json record;
  if (std::optional<BackendAnswer> refusedAnswer = issue(trial, std::move(issued), request.header("X-Korvel-Draxo-Port"),
                                                         record)) {
    trial.keyId = previousKeyId;
    trial.publicKey = previousKey;
    return *refusedAnswer;
  }
  // A positive number from the client replaces the attempt number in this answer only; the trial's
  // own count is unaffected.
  if (const std::optional<std::int64_t> n = intOf(body, "n"); n && *n > 0) record["attempt_no"] = *n;
  // Preparing a route leaves a started trial as it is. An active or paused trial keeps its state
  // too.
  if (trial.state == "started" && !record["prepared"].get<bool>()) trial.state = "connecting";
  record["status"] = statusOf(trial);
  return success(std::move(record));
}

// Accepts each issued connect once, since its id is removed; a second confirm with the same id is
// answered as unknown.
BackendAnswer NopayBackend::confirm(NopayTrial& trial, const json::Json& body) {
  if (trial.state == "ended") return refusal(409, "expired", "The test drive has ended");
  const std::string requestId = textOf(body, "request_id");
  auto it = trial.issued.find(requestId);
  if (it == trial.issued.end()) return refusal(400, "bad_request", "No such connect to confirm");
  // The lease's last moment already counts as lapsed: with 60 seconds from 10:00:00, a confirm at
  // 10:00:59 passes and one at 10:01:00 does not.
  if (now() >= it->second.issuedAt + _settings.leaseS) {
    trial.issued.erase(it);
    // Falls back to started only when no other connect is still open for a confirm.
    if (trial.state == "connecting" && trial.issued.empty()) trial.state = "started";
    return refusal(409, "lease_lapsed", "The connect's lease has lapsed");
  }
  // A copy, because the erase on the next line destroys the element.
  const NopayIssuedConnect route = it->second;
  trial.issued.erase(it);
  trial.mode = route.mode;
  trial.entry = route.entry;
  trial.exit = route.exit;
  trial.route = route;
  // Only the first confirm starts the clock. Later ones change the route and leave the deadline
  // alone, so reconnecting gains no time.
  if (!trial.connectedAt) {
    trial.connectedAt = now();
    trial.expiresAt = *trial.connectedAt + std::chrono::seconds(trial.allowedS);
  }
  // A confirm during a pause changes the route without ending the pause.
  if (trial.state != "paused") trial.state = "active";
  return deadlineAnswer(trial);
}

// Grants the bonus once per trial. A refused call returns before bonusGranted is set, so it does
// not use the bonus up.
BackendAnswer NopayBackend::extend(NopayTrial& trial) {
  const auto bonus = _settings.bonus;
  if (bonus.count() <= 0 || trial.bonusGranted) return refusal(409, "wrong_state", "No extension is left");
  if (trial.state == "active" && trial.expiresAt) {
    trial.expiresAt = *trial.expiresAt + bonus;
  } else if (trial.state == "paused") {
    // What is left of a paused trial is held in pausedRemainingS, from which the deadline is
    // worked out again when the pause ends. Moving expiresAt alone would lose the bonus at that
    // point.
    trial.pausedRemainingS += bonus.count();
    if (trial.expiresAt) trial.expiresAt = *trial.expiresAt + bonus;
  } else if (trial.state == "ended" && trial.endReason == "expired") {
    // A new session of the bonus on the same route.
    trial.state = "active";
    trial.sessionNo += 1;
    // Counted from now and not from the old deadline, so the time between expiry and extension is
    // not charged.
    trial.expiresAt = now() + bonus;
    trial.endReason.clear();
    trial.endedAt.reset();
    trial.endedUnseen = false;
  } else {
    return refusal(409, "wrong_state", "The test drive cannot be extended now");
  }
  trial.allowedS += bonus.count();
  trial.bonusGranted = true;
  return deadlineAnswer(trial);
}

// A repeated pause_start or pause_end succeeds without effect, so a client may send it again. In
// particular, a second pause_start does not move the pause's limit.
BackendAnswer NopayBackend::heartbeat(NopayTrial& trial, const json::Json& body) {
  const std::string phase = textOf(body, "phase");
  const time::WallTime at = now();
  if (phase == "pause_start") {
    if (trial.state == "active") {
      // Saved now because the deadline stops counting during the pause.
      trial.pausedRemainingS = remainingSeconds(trial, at);
      trial.pauseStartedAt = at;
      trial.pauseUntil = at + _settings.pauseLimit;
      trial.state = "paused";
    } else if (trial.state != "paused") {
      return refusal(409, "wrong_state", "Only a running test drive can pause");
    }
  } else if (phase == "beat") {
    // A beat changes nothing; it only reads the status of a paused trial. If the pause has run
    // out, advance has already resumed the trial and the beat is refused.
    if (trial.state != "paused") return refusal(409, "wrong_state", "The test drive is not paused");
  } else if (phase == "pause_end") {
    if (trial.state == "paused") {
      trial.pauseUsedS += std::chrono::duration_cast<std::chrono::seconds>(at - *trial.pauseStartedAt).count();
      // With 300 seconds left at 10:00 and the pause ended at 10:04, the new deadline is 10:09 and
      // 240 seconds are added to the pause time used.
      trial.expiresAt = at + std::chrono::seconds(trial.pausedRemainingS);
      trial.pauseStartedAt.reset();
      trial.pauseUntil.reset();
      trial.state = "active";
    } else if (trial.state != "active") {
      return refusal(409, "wrong_state", "The test drive is not paused");
    }
  } else {
    return refusal(400, "bad_request", "phase must be pause_start, beat or pause_end");
  }
  return withStatus(trial);
}

// Derives a new connect from the current route, issues it and only then updates the trial, so a
// refusal costs no switch and leaves route, key and flags as they were.
BackendAnswer NopayBackend::switchRoute(const ReceivedRequest& request, NopayTrial& trial, const json::Json& body) {
  if ((trial.state != "active" && trial.state != "connecting") || !trial.route) {
    return refusal(409, "wrong_state", "No route to switch");
  }
  const std::string requestId = textOf(body, "request_id");
  const std::string kind = textOf(body, "kind");
  const std::string reason = textOf(body, "reason");
  if (!usableId(requestId) || (reason != "user" && reason != "check_failed")) {
    return refusal(400, "bad_request", "request_id and reason are required");
  }
  // Only a user's own switch counts against the limit; one made because a route check failed is
  // free.
  const bool counted = reason == "user" && !_settings.switchesUnlimited;
  if (counted && trial.switchesLeft <= 0) return refusal(409, "switch_limit", "No switches are left");
  // Starts as a copy of the current route, so each kind changes just its own part, and
  // local_direct and ipv6 keep the same nodes.
  NopayIssuedConnect next = *trial.route;
  next.requestId = requestId;
  next.prepared = false;
  bool reconnect = true;
  if (kind == "exit") {
    const std::optional<std::int64_t> rank = intOf(body, "exit_rank");
    const std::string cid = textOf(body, "cid");
    // A rank applies only when the current route has an entry, and it keeps that entry. In every
    // other case the cid must name a single, which turns a pair into a single.
    if (rank && next.entry) {
      const NopayEntry* e = entry(next.entry->cid);
      const NopayExit* x = e != nullptr ? exitByRank(*e, *rank) : nullptr;
      if (x == nullptr) return refusal(404, "candidate_unknown", "No such exit");
      next.exit = x->node;
    } else if (const NopayNode* node = single(cid)) {
      next.mode = "single";
      next.entry.reset();
      next.exit = *node;
    } else {
      return refusal(404, "candidate_unknown", "No such exit");
    }
  } else if (kind == "route") {
    if (boolOf(body, "pair").value_or(false)) {
      const NopayEntry* e = entry(textOf(body, "entry_cid"));
      const std::optional<std::int64_t> rank = intOf(body, "exit_rank");
      const NopayExit* x = e != nullptr && rank ? exitByRank(*e, *rank) : nullptr;
      if (x == nullptr) return refusal(404, "candidate_unknown", "No such entry or exit");
      next.mode = "pair";
      next.entry = e->node;
      next.exit = x->node;
    } else {
      const NopayNode* node = single(textOf(body, "cid"));
      if (node == nullptr) return refusal(404, "candidate_unknown", "No such candidate");
      next.mode = "single";
      next.entry.reset();
      next.exit = *node;
    }
  } else if (kind == "local_direct" || kind == "ipv6") {
    const std::optional<bool> on = boolOf(body, kind == "ipv6" ? "ipv6" : "local_direct");
    if (!on) return refusal(400, "bad_request", "The switch's value is missing");
    // The route is issued anew even so; the flag only tells the client that it need not reconnect.
    reconnect = false;
  } else {
    return refusal(400, "bad_request", "kind must be exit, route, local_direct or ipv6");
  }
  const std::string keyId = textOf(body, "key_id");
  const std::string publicKey = textOf(body, "public_key");
  const std::string previousKeyId = trial.keyId;
  const std::string previousKey = trial.publicKey;
  // A new key is optional, but its id and text must come together: if only one is given, the check
  // below refuses it.
  if (!keyId.empty() || !publicKey.empty()) {
    if (!usableId(keyId) || !ed25519KeyOf(publicKey)) return refusal(400, "bad_request", "The new key is not valid");
    trial.keyId = keyId;
    trial.publicKey = publicKey;
  }
  // Both values are copied now because issue replaces trial.route with the new route.
  const std::string from = trial.route->exit.label;
  const std::string previousId = trial.route->requestId;
  json::Json record;
  if (std::optional<BackendAnswer> refusedAnswer = issue(trial, next, request.header("X-Korvel-Draxo-Port"), record)) {
    trial.keyId = previousKeyId;
    trial.publicKey = previousKey;
    return *refusedAnswer;
  }
  // Set after issue so that a refusal leaves the flags alone. The record was built with the old
  // values, which is why its ipv6 and ru_direct members are written again below.
  if (kind == "local_direct") trial.localDirect = *boolOf(body, "local_direct");
  if (kind == "ipv6") trial.ipv6Enabled = *boolOf(body, "ipv6");
  // A route being checked may be confirmed under its first connect's id: that id now
  // names the new route.
  if (auto it = trial.issued.find(previousId); it != trial.issued.end() && previousId != requestId) {
    it->second = next;
    it->second.requestId = previousId;
    // issue stamped its own copy, so next still carries the old route's time. Without this line
    // the lease could already have lapsed.
    it->second.issuedAt = now();
  }
  // An active trial takes the new route at once. One that is still connecting gets its mode and
  // nodes from confirm.
  if (trial.state == "active") {
    trial.mode = next.mode;
    trial.entry = next.entry;
    trial.exit = next.exit;
  }
  if (counted) trial.switchesLeft -= 1;
  record["ipv6"] = json::Json{{"available", _settings.ipv6Available}, {"enabled", trial.ipv6Enabled}};
  record["ru_direct"] = trial.localDirect;
  record["status"] = statusOf(trial);
  record["reconnect_required"] = reconnect;
  record["changed"] = json::Json{{"from", from}, {"to", next.exit.label}};
  return success(std::move(record));
}

BackendAnswer NopayBackend::stop(NopayTrial& trial, const json::Json& body) {
  const std::string reason = textOf(body, "reason");
  std::string endReason;
  if (reason == "paid") {
    endReason = "paid";
  } else if (reason == "cancel_pick") {
    endReason = "cancelled";
  } else if (reason == "signed_in_existing") {
    endReason = "existing_customer";
  } else {
    return refusal(400, "bad_request", "reason must be paid, cancel_pick or signed_in_existing");
  }
  // A trial that has already ended keeps its first reason and end time, and the call still
  // succeeds with a summary.
  if (trial.state != "ended") end(trial, endReason, now());
  // Taken from the computed status and not from statusOf, so a patched used_s shows in the status
  // but not in the summary.
  json::Json summary = {{"used_s", trialStatusJson(trial, _settings, now())["used_s"]},
                        {"exit", trial.exit ? routeNodeJson(*trial.exit) : json::Json(nullptr)}};
  return withStatus(trial, json::Json{{"summary", std::move(summary)}});
}

// Repeating the call does no harm. It clears only the flag, so the status still reports the end
// and its reason.
BackendAnswer NopayBackend::endSeen(NopayTrial& trial) {
  trial.endedUnseen = false;
  return withStatus(trial);
}

}  // namespace korvel::testing::backend
