/*
 * Plays the free tier's API from fixture files: capabilities, locations, a saved configuration,
 * and sessions with signed profiles. `answer` takes `_mutex` once for a whole request, and the
 * private handlers and helpers rely on that and do not lock. A new session is checked, offered to
 * the node's authorizer and stored; then `sessionReply`, which `refresh` shares, starts its lease
 * and signs its profile. Ended sessions stay in `_sessions`, whose last element is the newest. The
 * public setters and getters lock for themselves, so a handler must not call them.
 */
#include "testing/backend/free_vpn_backend.h"

#include <algorithm>
#include <filesystem>

#include "lib/crypto/sha256.h"
#include "lib/crypto/uuid.h"
#include "lib/json/writer.h"
#include "lib/ssh/authorized_keys.h"
#include "lib/ssh/public_key.h"
#include "lib/time/iso8601.h"
#include "lib/time/system_clock.h"
#include "testing/backend/core/json_input.h"

namespace korvel::testing::backend {

namespace {

constexpr const char* kPrefix = "/free-vpn/";

// A fixture without a `data` member reads as an empty object, so lookups in it fall back to their
// defaults.
json::Json dataOf(const json::Json& fixture) {
  return fixture.is_object() && fixture.contains("data") ? fixture["data"] : json::Json::object();
}

json::Json ids(const std::vector<std::int64_t>& cityIds) {
  json::Json out = json::Json::array();
  for (auto id : cityIds) out.push_back(id);
  return out;
}

// The split rules of a request: a list of objects; absent or null reads as none.
std::optional<json::Json> splitRulesOf(const json::Json& body) {
  auto it = body.find("split_rules");
  if (it == body.end() || it->is_null()) return json::Json::array();
  if (!it->is_array()) return std::nullopt;
  for (const auto& rule : *it) {
    if (!rule.is_object()) return std::nullopt;
  }
  return *it;
}

std::string textOf(const json::Json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The key of a public key text that holds exactly one Ed25519 key, or none.
std::optional<ssh::PublicKey> ed25519KeyOf(const std::string& text) {
  runtime::Result<ssh::PublicKey> key = ssh::parseSingleKey(text);
  if (!key || key->type() != ssh::kKeyTypeEd25519) return std::nullopt;
  return std::move(*key);
}

// The split plan of a free profile: the domestic policy's domains leave directly, in the
// policy's order, and everything else goes through the tunnel to the session's exit.
json::Json freePlan(const std::string& sessionId, const json::Json& domains) {
  const std::string entry = "free:" + sessionId;
  return json::Json{{"revision", 1},
                    {"entry_service_id", entry},
                    {"rules", json::Json::array({json::Json{{"domains", domains}, {"destination", "direct"}}})},
                    {"others", entry}};
}

std::string compact(const json::Json& value) {
  return json::writeCompact(value, json::Utf8Policy::ReplaceInvalid).value();
}

}  // namespace

FreeVpnBackend::FreeVpnBackend(const BackendSettings& settings)
    : _clock(settings.clock != nullptr ? settings.clock : &time::SystemClock::instance()),
      _signer(settings.draxoProfileKeyId, settings.draxoProfileSeed, settings.draxoProfileContext),
      _authorizer(settings.draxoNodeAuthorizer),
      _leaseLifetime(settings.freeLeaseLifetime) {
  const std::filesystem::path dir = settings.fixturesDir;
  _capabilities = dataOf(readJsonFile(dir / "free_vpn_capabilities.json"));
  _locations = dataOf(readJsonFile(dir / "free_vpn_locations.json"));
  _nodes = readJsonFile(dir / "free_vpn_nodes.json");
  json::Json saved = dataOf(readJsonFile(dir / "free_vpn_config.json"));
  // An empty fixture leaves the configuration unset, so GET config answers {} and the capabilities
  // report `has_free_config` false.
  if (saved.is_object() && !saved.empty()) _saved = std::move(saved);
}

time::WallTime FreeVpnBackend::now() const { return _clock->wallNow(); }

// The lock spans the handler, the authorizer call included, so an authorizer must not call the
// public methods that lock.
std::optional<BackendAnswer> FreeVpnBackend::answer(const ReceivedRequest& request) {
  // `rfind` from position 0 tests the start of the route alone. No value leaves the route to
  // others, while an unknown action under the prefix gets a 404.
  if (request.route.rfind(kPrefix, 0) != 0) return std::nullopt;
  const std::string action = request.route.substr(std::string(kPrefix).size());
  const std::string& method = request.method;
  std::lock_guard lock(_mutex);
  if (method == "GET" && action == "capabilities") return capabilities();
  if (method == "GET" && action == "locations") return success(_locations);
  if (method == "GET" && action == "status") return status();
  // A method other than these three falls through to the 404 at the end.
  if (action == "config") {
    if (method == "GET") return success(_saved.value_or(json::Json::object()));
    if (method == "DELETE") {
      _saved.reset();
      return success(json::Json::object());
    }
    if (method == "PUT") return saveConfiguration(request);
  }
  if (method == "POST" && action == "challenge") {
    std::optional<json::Json> body = readJsonBody(request.body);
    if (!body) return refusal(400, "free_validation", "The request body is not a JSON object");
    return challenge(*body);
  }
  // These actions share the body check, so DELETE session too must send a JSON object, the one
  // that names the session id.
  if (action == "session" || action == "refresh") {
    std::optional<json::Json> body = readJsonBody(request.body);
    if (!body) return refusal(400, "free_validation", "The request body is not a JSON object");
    if (method == "POST" && action == "session") return newSession(*body);
    if (method == "POST" && action == "refresh") return refresh(*body);
    if (method == "DELETE" && action == "session") return endSession(*body);
  }
  return refusal(404, "free_invalid_action", "No such free VPN action");
}

BackendAnswer FreeVpnBackend::capabilities() const {
  // Data given by `setCapabilities` goes out unchanged; for the fixture's data, `has_free_config`
  // is worked out from the present state at each call.
  if (_capabilitiesGiven || !_capabilities.is_object()) return success(_capabilities);
  json::Json data = _capabilities;
  data["has_free_config"] = _saved.has_value();
  return success(std::move(data));
}

// Hashes the key id alone, without a session, so a device keeps its id over successive free
// sessions. The "free-device:" prefix sets it apart from the ids `DraxoEnrollmentBackend` derives.
std::string FreeVpnBackend::deviceIdFor(const std::string& keyId) {
  return crypto::sha256Hex(crypto::asBytes("free-device:" + keyId)).substr(0, 32);
}

// True without an authorizer. Otherwise the stored key text is parsed again and written out in
// normal form, so the node gets the key as `authorizedKeyText` gives it.
bool FreeVpnBackend::authorize(const FreeSession& session) const {
  if (!_authorizer) return true;
  const std::optional<ssh::PublicKey> key = ed25519KeyOf(session.publicKey);
  if (!key) return false;
  const std::string deviceId = deviceIdFor(session.keyId);
  return _authorizer(DraxoEnrolledDevice{.serviceId = "free:" + session.id,
                                         .deviceId = deviceId,
                                         .nodeUser = DraxoEnrollmentBackend::nodeUserFor(deviceId),
                                         .authorizedKey = key->authorizedKeyText()});
}

std::string FreeVpnBackend::configRevision() const {
  if (_saved && (*_saved)["config_revision"].is_string()) return (*_saved)["config_revision"].get<std::string>();
  return "";
}

// A country with its own profile gets that one; another gets a copy of the default under its code,
// so "DE" without an entry has the default's domains and `country_code` "DE". "de" and "DEU" give
// none, as the code must be two capital letters.
std::optional<json::Json> FreeVpnBackend::policyFor(const std::string& countryCode) const {
  if (countryCode.size() != 2 ||
      !std::all_of(countryCode.begin(), countryCode.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
    return std::nullopt;
  }
  const json::Json& profiles = _capabilities.value("domestic_profiles", json::Json::array());
  for (const auto& profile : profiles) {
    if (profile.is_object() && profile.value("country_code", "") == countryCode) return profile;
  }
  auto fallback = _capabilities.find("default_domestic_profile");
  if (fallback == _capabilities.end() || !fallback->is_object()) return std::nullopt;
  json::Json retargeted = *fallback;
  retargeted["country_code"] = countryCode;
  return retargeted;
}

// One or two distinct positive ids: [7] and [9, 7] pass, while [], [0], [7, 7] and [1, 2, 3] do
// not. The order is kept because it has a meaning: the first city is the entry, the last the exit.
std::optional<std::vector<std::int64_t>> FreeVpnBackend::cityIdsOf(const json::Json& value) const {
  if (!value.is_array() || value.empty() || value.size() > 2) return std::nullopt;
  std::vector<std::int64_t> out;
  for (const auto& id : value) {
    if (!id.is_number_integer() || id.get<std::int64_t>() < 1) return std::nullopt;
    if (std::find(out.begin(), out.end(), id.get<std::int64_t>()) != out.end()) return std::nullopt;
    out.push_back(id.get<std::int64_t>());
  }
  return out;
}

bool FreeVpnBackend::cityAvailable(std::int64_t cityId) const {
  for (const auto& location : _locations.value("locations", json::Json::array())) {
    // The first entry with the id decides. An entry without an id reads as 0, which cannot match,
    // since `cityIdsOf` lets through ids from 1 up.
    if (location.value("city_id", std::int64_t{0}) == cityId) return location.value("available", false);
  }
  return false;
}

// A session counts when its state is "active" and its lease still runs; at the moment of expiry it
// no longer does. The pointer goes into `_sessions`, so adding a session may invalidate it.
FreeSession* FreeVpnBackend::activeSession() {
  for (auto& s : _sessions) {
    if (s.state == "active" && s.expiresAt > now()) return &s;
  }
  return nullptr;
}

BackendAnswer FreeVpnBackend::status() const {
  if (_sessions.empty()) return success(json::Json{{"session", nullptr}});
  // The newest session is reported even when it has ended. Expiry does not change the state text,
  // so a lapsed lease shows in `expires_at`. The outer `city_ids` are the allocated cities, those
  // in `config` the requested ones.
  const FreeSession& s = _sessions.back();
  return success(json::Json{{"session",
                             {{"session_id", s.id},
                              {"state", s.state},
                              {"expires_at", time::formatIso8601(s.expiresAt)},
                              {"city_ids", ids(s.cityIds)},
                              {"config",
                               {{"domestic_country_code", s.countryCode},
                                {"city_ids", ids(s.requestedCityIds)},
                                {"split_rules", s.splitRules}}}}}});
}

BackendAnswer FreeVpnBackend::saveConfiguration(const ReceivedRequest& request) {
  std::optional<json::Json> body = readJsonBody(request.body);
  if (!body) return refusal(400, "free_validation", "The request body is not a JSON object");
  // Guards against overwriting a change made elsewhere: with "rev-2" saved, a `base_revision` of
  // "rev-1" gets the 409. Without the parameter the save goes through unconditionally.
  if (request.hasQuery("base_revision") && request.queryValue("base_revision") != configRevision()) {
    return refusal(409, "free_config_changed", "The free configuration was changed elsewhere");
  }
  std::optional<std::vector<std::int64_t>> cities = cityIdsOf(body->value("city_ids", json::Json()));
  std::optional<json::Json> rules = splitRulesOf(*body);
  if (!cities || !rules) return refusal(422, "free_validation", "city_ids or split_rules are not valid");
  const std::string country = textOf(*body, "domestic_country_code");
  std::optional<json::Json> policy = policyFor(country);
  if (!policy) return refusal(422, "free_domestic_policy_missing", "No domestic policy for " + country);
  // Counted up after the checks, so a refused request uses up no revision.
  const std::string revision = "rev-" + std::to_string(++_revision);
  _saved = json::Json{{"city_ids", ids(*cities)},
                      {"domestic_country_code", country},
                      {"split_rules", *rules},
                      {"config_revision", revision}};
  json::Json reply = *_saved;
  // Added to the reply alone: `_saved` does not hold the policy, and a later GET config does not
  // return it.
  reply["domestic_profile"] = {{"country_code", country},
                               {"rules_version", policy->value("rules_version", "")},
                               {"domains", policy->value("domains", json::Json::array())}};
  return success(std::move(reply));
}

// Nothing is changed until the checks and the node's authorizer have passed, so a refusal leaves
// the running session and the pending allocation as they were.
BackendAnswer FreeVpnBackend::newSession(const json::Json& body) {
  if (_capabilities.value("available", false) != true) {
    // The reason the capabilities give becomes the error code, which lets a test choose the
    // refusal through `setCapabilities`.
    const std::string reason = textOf(_capabilities, "blocked_reason");
    return refusal(403, reason.empty() ? "free_unavailable" : reason, "The free tier is not available");
  }
  std::optional<std::vector<std::int64_t>> cities = cityIdsOf(body.value("city_ids", json::Json()));
  std::optional<json::Json> rules = splitRulesOf(body);
  const std::string keyId = textOf(body, "key_id");
  const std::string publicKey = textOf(body, "public_key");
  if (!cities || !rules || keyId.empty() || !ed25519KeyOf(publicKey)) {
    return refusal(422, "free_validation", "city_ids, split_rules, key_id or public_key are not valid");
  }
  const std::string country = textOf(body, "domestic_country_code");
  if (!policyFor(country)) return refusal(422, "free_domestic_policy_missing", "No domestic policy for " + country);
  for (auto id : *cities) {
    if (!cityAvailable(id)) return refusal(409, "free_unavailable", "City " + std::to_string(id) + " is not available");
  }
  const bool takeover = body.value("takeover", false) == true;
  // A running session blocks another key id unless `takeover` is set. The same key id may start
  // anew without it, and its old session is ended below.
  if (FreeSession* running = activeSession(); running != nullptr && running->keyId != keyId && !takeover) {
    return refusal(409, "free_session_active", "The free session is in use on another device");
  }
  FreeSession session;
  session.id = crypto::uuidV4();
  session.state = "active";
  session.requestedCityIds = *cities;
  // The allocated cities may differ from the requested ones when `allocateNext` was called; both
  // lists are kept so that `status` can show them apart.
  session.cityIds = _nextAllocation.value_or(*cities);
  session.countryCode = country;
  session.splitRules = *rules;
  session.keyId = keyId;
  session.publicKey = publicKey;
  // The node takes the device before the session exists: a refused device leaves the
  // running session as it was.
  if (!authorize(session)) return refusal(503, "free_unavailable", "The free node cannot take the device now");
  // Used up once the node has accepted: after a refusal the next attempt still gets this
  // allocation.
  _nextAllocation.reset();
  // Ending the others first leaves the new session as the one active entry. `running` is not used
  // from here on, as the `push_back` may move the elements.
  for (auto& s : _sessions) s.state = "ended";
  _sessions.push_back(std::move(session));
  // Passes the stored element and not a copy, because `sessionReply` writes the lease times into
  // it.
  return sessionReply(_sessions.back());
}

BackendAnswer FreeVpnBackend::refresh(const json::Json& body) {
  FreeSession* running = activeSession();
  // A lapsed session cannot be refreshed, as `activeSession` no longer finds it; the device has to
  // start a new one.
  if (running == nullptr || running->id != textOf(body, "session_id")) {
    return refusal(409, "free_unavailable", "No active free session to refresh");
  }
  // The public key is compared as text, so the same key with another comment does not match.
  if (running->keyId != textOf(body, "key_id") || running->publicKey != textOf(body, "public_key")) {
    return refusal(409, "free_session_active", "The free session is in use on another device");
  }
  // The node is asked at each refresh. If it refuses, the present lease keeps its expiry.
  if (!authorize(*running)) return refusal(503, "free_unavailable", "The free node cannot take the device now");
  return sessionReply(*running);
}

// Looks at past sessions too, so ending one twice succeeds both times. The entry stays in the list
// with state "ended".
BackendAnswer FreeVpnBackend::endSession(const json::Json& body) {
  const std::string id = textOf(body, "session_id");
  for (auto& s : _sessions) {
    if (s.id == id) {
      s.state = "ended";
      return success(json::Json{{"session_id", id}, {"state", "ended"}});
    }
  }
  return refusal(404, "free_session_not_found", "No such free session");
}

// Starts the lease anew from the present time, not from the old expiry: with a one-hour lease, a
// refresh at 12:40 runs until 13:40. `leases` counts the profiles issued for the session.
BackendAnswer FreeVpnBackend::sessionReply(FreeSession& session) {
  session.issuedAt = now();
  session.expiresAt = session.issuedAt + _leaseLifetime;
  ++session.leases;
  const json::Json policy = policyFor(session.countryCode).value_or(json::Json::object());
  // In kbit/s, used when the capabilities set no limit; a `rate_mbps` of 25 becomes 25000.
  std::int64_t rateKbps = 10000;
  if (const auto& limits = _capabilities.value("limits", json::Json::object()); limits.contains("rate_mbps")) {
    rateKbps = limits["rate_mbps"].get<std::int64_t>() * 1000;
  }
  const json::Json endpoints = endpointsFor(session);
  const std::string revision = configRevision();
  const std::string deviceId = deviceIdFor(session.keyId);
  const json::Json domains = policy.value("domains", json::Json::array());
  // Written once and used twice, for the digest in the signed payload and for the envelope, so
  // that both refer to the same bytes.
  const std::string routing = compact(freePlan(session.id, domains));
  // With cities 7 and 9 allocated, 7 is the entry and 9 the default exit; with a single city it is
  // both. `back()` needs at least one city in the session. `max_locations` matches the limit of
  // two in `cityIdsOf`.
  json::Json payload = {
      {"protocol", "korvel-draxo"},
      {"profile_schema_version", 1},
      {"wire_major", 1},
      {"subsystem", "korvel-draxo"},
      {"profile_type", "free"},
      {"free_session_id", session.id},
      {"device_id", deviceId},
      {"issued_at", time::formatIso8601(session.issuedAt)},
      {"expires_at", time::formatIso8601(session.expiresAt)},
      {"credential", {{"key_id", session.keyId}, {"public_key", session.publicKey}}},
      // The entry city is the first: that is where the tunnel enters.
      {"endpoint", endpoints.empty() ? json::Json::object() : endpoints.front()},
      {"endpoints", endpoints},
      {"mtu", 1280},
      // The tunnel's resolver as the core serves it, and the features every node has.
      {"dns", json::Json::array({"10.203.0.1"})},
      {"required_features", json::Json::array({"tcp", "udp"})},
      {"routing_sha256", crypto::sha256Hex(crypto::asBytes(routing))},
      {"free_policy",
       {{"mandatory", true},
        {"rate_kbps", rateKbps},
        {"max_locations", 2},
        {"selected_city_ids", ids(session.cityIds)},
        {"default_exit_city_id", session.cityIds.back()},
        {"rules_version", policy.value("rules_version", "")},
        {"country_code", session.countryCode},
        {"domains", domains}}},
  };
  json::Json envelope = _signer.envelope(payload);
  // Set after signing; the signature covers this text through `routing_sha256` in the payload.
  envelope["routing"] = routing;
  json::Json reply = {{"session",
                       {{"session_id", session.id},
                        {"state", session.state},
                        {"expires_at", time::formatIso8601(session.expiresAt)},
                        {"city_ids", ids(session.cityIds)},
                        {"city_id", session.cityIds.back()},
                        {"config", {{"city_ids", ids(session.cityIds)}, {"config_revision", revision}}},
                        {"config_revision", revision}}},
                      {"profile", std::move(envelope)}};
  return success(std::move(reply));
}

json::Json FreeVpnBackend::endpointsFor(const FreeSession& session) const {
  // The node logs the device in under its node user, which the tunnel core checks against
  // the profile's device id on every endpoint.
  const std::string user = DraxoEnrollmentBackend::nodeUserFor(deviceIdFor(session.keyId));
  json::Json endpoints = json::Json::array();
  // A node given by `setNode` stands for all cities: the list then has this one endpoint, however
  // many were allocated.
  if (_node) {
    endpoints.push_back(json::Json{{"host", _node->host},
                                   {"ipv6", _node->ipv6},
                                   {"port", _node->port},
                                   {"username", user},
                                   {"host_key", _node->hostKey}});
    return endpoints;
  }
  for (auto id : session.cityIds) {
    const std::string key = std::to_string(id);
    // The fixture is keyed by the id as text, city 7 under "7". A city without an entry is
    // skipped, so the list can be shorter than `cityIds`, or empty.
    if (!_nodes.contains(key) || !_nodes[key].is_object()) continue;
    json::Json endpoint = _nodes[key];
    endpoint["username"] = user;
    endpoints.push_back(std::move(endpoint));
  }
  return endpoints;
}

void FreeVpnBackend::setNode(DraxoNodeEndpoint node) {
  std::lock_guard lock(_mutex);
  _node = std::move(node);
}

// Takes effect with the next new session or refresh; a lease already given keeps its expiry.
void FreeVpnBackend::setLeaseLifetime(std::chrono::seconds lifetime) {
  std::lock_guard lock(_mutex);
  _leaseLifetime = lifetime;
}

void FreeVpnBackend::expireSessions() {
  std::lock_guard lock(_mutex);
  const time::WallTime at = now();
  for (auto& s : _sessions) {
    // `activeSession` asks for an expiry later than now, so the present time is enough to end the
    // lease at once. The state stays "active", as with a lease that ran out by itself, and leases
    // that lapsed earlier keep their own time.
    if (s.state == "active" && s.expiresAt > at) s.expiresAt = at;
  }
}

// Holds for the next session that is granted, then is cleared. The list must not be empty, because
// `sessionReply` takes its last city as the exit.
void FreeVpnBackend::allocateNext(std::vector<std::int64_t> cityIds) {
  std::lock_guard lock(_mutex);
  _nextAllocation = std::move(cityIds);
}

void FreeVpnBackend::setCapabilities(json::Json data) {
  std::lock_guard lock(_mutex);
  // Also what `newSession`, `policyFor` and the rate limit read, so given data without a domestic
  // profile makes later sessions fail with `free_domestic_policy_missing`.
  _capabilities = std::move(data);
  _capabilitiesGiven = true;
}

void FreeVpnBackend::setSavedConfiguration(std::optional<json::Json> data) {
  std::lock_guard lock(_mutex);
  _saved = std::move(data);
}

std::optional<json::Json> FreeVpnBackend::savedConfiguration() const {
  std::lock_guard lock(_mutex);
  return _saved;
}

// Puts a running session of a foreign key id in place, without the request checks or the
// authorizer, so that a following `newSession` meets the `free_session_active` refusal or needs
// `takeover`.
std::string FreeVpnBackend::startSessionOnAnotherDevice(std::vector<std::int64_t> cityIds,
                                                        const std::string& countryCode) {
  std::lock_guard lock(_mutex);
  for (auto& s : _sessions) s.state = "ended";
  FreeSession session;
  session.id = crypto::uuidV4();
  session.state = "active";
  // Copied before the next line moves the vector away; the other order would leave the requested
  // list empty.
  session.requestedCityIds = cityIds;
  session.cityIds = std::move(cityIds);
  session.countryCode = countryCode;
  session.keyId = "other-device-key";
  session.publicKey = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIIEZf+qiL8hj6RDkhv+5kdW+QEPhCfKl+kcI9k0RILLk";
  session.issuedAt = now();
  session.expiresAt = session.issuedAt + _leaseLifetime;
  session.leases = 1;
  // Adds a copy, which keeps `session.id` valid for the return.
  _sessions.push_back(session);
  return session.id;
}

BackendAnswer FreeVpnBackend::challenge(const json::Json& body) {
  FreeSession* running = activeSession();
  if (running == nullptr || running->id != textOf(body, "session_id")) {
    return refusal(409, "free_unavailable", "No active free session to challenge");
  }
  const std::string id = crypto::uuidV4();
  _challenges.push_back(id);
  std::string nonce = crypto::uuidV4();
  // A UUID's 36 characters without its 4 hyphens leave a nonce of 32 hex digits.
  nonce.erase(std::remove(nonce.begin(), nonce.end(), '-'), nonce.end());
  return success(json::Json{{"challenge_id", id},
                            {"nonce", nonce},
                            {"expires_at", time::formatIso8601(now() + std::chrono::seconds(60))}});
}

std::vector<std::string> FreeVpnBackend::challenges() const {
  std::lock_guard lock(_mutex);
  return _challenges;
}

// A snapshot: later requests do not change the returned sessions, the ended ones among them,
// oldest first.
std::vector<FreeSession> FreeVpnBackend::sessions() const {
  std::lock_guard lock(_mutex);
  return _sessions;
}

}  // namespace korvel::testing::backend
