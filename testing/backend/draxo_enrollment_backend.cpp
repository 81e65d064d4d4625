/*
 * Runs the two POST steps in which a device proves it holds an Ed25519 key and gets a signed
 * profile back. `answer` checks route, bearer token, service and body first, then takes `_mutex`
 * for the step itself. The challenge step stores a random text with its service and key under a
 * new id; the enroll step takes that entry out, verifies the signature over the text and builds
 * the envelope. The stored entry is what ties the two requests together, so the key comes from it
 * and not from the enroll body. The mutex is not recursive: code that runs under it uses
 * `routingDigestLocked`, not `routingSha256`.
 */
#include "testing/backend/draxo_enrollment_backend.h"

#include <algorithm>
#include <regex>

#include "lib/crypto/base64.h"
#include "lib/crypto/ed25519.h"
#include "lib/crypto/random_source.h"
#include "lib/crypto/sha256.h"
#include "lib/crypto/uuid.h"
#include "lib/text/number_text.h"
#include "lib/time/iso8601.h"
#include "lib/time/system_clock.h"
#include "testing/backend/core/json_input.h"

namespace korvel::testing::backend {

namespace {

// Serves both as the first word of the key text and as the name inside the key blob, so its 11
// characters enter the size and offset sums below.
constexpr std::string_view kKeyType = "ssh-ed25519";
// The id is a run of characters without a slash: "/services/42/draxo/enroll" gives "42" and
// "enroll". Whether such a service exists is left to `serviceRefusal`.
const std::regex kServiceRoute("^/services/([^/]+)/draxo/(challenge|enroll)$");

// A missing member and one that is not a string both read as empty, so callers have one case to
// refuse.
std::string textOf(const json::Json& body, const char* key) {
  const auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Big-endian: the bytes 0, 0, 0, 11 read as 11. There is no bounds check, so four bytes must exist
// from `at` on; `ed25519KeyOf` checks the blob's total size before it calls this.
std::uint32_t readLength(const crypto::Bytes& blob, std::size_t at) {
  return (std::uint32_t{blob[at]} << 24) | (std::uint32_t{blob[at + 1]} << 16) | (std::uint32_t{blob[at + 2]} << 8) |
         std::uint32_t{blob[at + 3]};
}

// The 32-byte key of an OpenSSH Ed25519 public key text, or none.
std::optional<crypto::Bytes> ed25519KeyOf(const std::string& publicKey) {
  const std::string prefix = std::string(kKeyType) + " ";
  if (!publicKey.starts_with(prefix)) return std::nullopt;
  std::string encoded = publicKey.substr(prefix.size());
  // A comment after the key is cut off: of "ssh-ed25519 AAAA... laptop" the middle part remains
  // for decoding.
  if (const auto space = encoded.find(' '); space != std::string::npos) encoded.resize(space);
  const std::optional<crypto::Bytes> blob = crypto::base64Decode(encoded);
  // 4 + 11 + 4 + 32 = 51 bytes exactly. This keeps the reads below in range and refuses blobs with
  // bytes left over after the key.
  if (!blob || blob->size() != 4 + kKeyType.size() + 4 + 32) return std::nullopt;
  if (readLength(*blob, 0) != kKeyType.size()) return std::nullopt;
  if (std::string(blob->begin() + 4, blob->begin() + 4 + static_cast<long>(kKeyType.size())) != kKeyType) {
    return std::nullopt;
  }
  // The key's own length stands at offset 15, after the name, and the key itself fills bytes 19 to
  // 50.
  const std::size_t at = 4 + kKeyType.size();
  if (readLength(*blob, at) != 32) return std::nullopt;
  return crypto::Bytes(blob->begin() + static_cast<long>(at + 4), blob->end());
}

// The OpenSSH wire form of an Ed25519 public key: the type name and the key, each with its
// four-byte length.
crypto::Bytes ed25519KeyBlob(const crypto::Bytes& key) {
  crypto::Bytes blob;
  auto put = [&blob](const std::uint8_t* data, std::size_t size) {
    // Writes the size as four bytes, highest first, so 32 becomes 0, 0, 0, 32. `shift` has to be
    // signed, as the loop ends when it reaches -8.
    for (int shift = 24; shift >= 0; shift -= 8) blob.push_back(static_cast<std::uint8_t>(size >> shift));
    blob.insert(blob.end(), data, data + size);
  };
  put(reinterpret_cast<const std::uint8_t*>(kKeyType.data()), kKeyType.size());
  put(key.data(), key.size());
  return blob;
}

// Either member of an entry may name the protocol. A service without a `protocols` array counts as
// one that does not offer it.
bool offersDraxo(const json::Json& service) {
  const auto protocols = service.find("protocols");
  if (protocols == service.end() || !protocols->is_array()) return false;
  for (const json::Json& entry : *protocols) {
    if (textOf(entry, "id") == "korvel-draxo" || textOf(entry, "protocol") == "korvel-draxo") return true;
  }
  return false;
}

// Base64 without padding: 32 random bytes give 43 characters that need no escaping in a URL.
std::string randomText(std::size_t bytes) {
  crypto::Bytes raw(bytes);
  crypto::fillRandom(raw);
  return crypto::base64Encode(raw, crypto::Base64Alphabet::Url, crypto::Base64Padding::Without);
}

}  // namespace

// Keeps a reference to `services` and a bare pointer to the settings' clock, so both must outlive
// this object.
DraxoEnrollmentBackend::DraxoEnrollmentBackend(const BackendSettings& settings, const ServiceConfigurations& services)
    : _services(services),
      _clock(settings.clock != nullptr ? settings.clock : &time::SystemClock::instance()),
      _signer(settings.draxoProfileKeyId, settings.draxoProfileSeed, settings.draxoProfileContext),
      _authorizer(settings.draxoNodeAuthorizer) {
  const json::Json nodes = readJsonFile(std::filesystem::path(settings.fixturesDir) / "free_vpn_nodes.json");
  for (const auto& [id, node] : nodes.items()) {
    // The first fixture node with a `host_key` member supplies the default key, and the other
    // endpoint fields keep their defaults. A later `setNode` replaces the whole node, this key
    // included.
    if (node.is_object() && node.contains("host_key")) {
      _node.hostKey = textOf(node, "host_key");
      break;
    }
  }
}

// No value means the route or method belongs to something else; a request for one of the two steps
// gets an answer, if need be a refusal.
std::optional<BackendAnswer> DraxoEnrollmentBackend::answer(const ReceivedRequest& request) {
  std::smatch match;
  if (request.method != "POST" || !std::regex_match(request.route, match, kServiceRoute)) return std::nullopt;
  const std::string serviceId = match[1].str();
  const std::string action = match[2].str();
  const std::string authorization = request.header("Authorization");
  // "Bearer " is 7 characters long, so a header of that size carries no token. The token's text is
  // not compared with anything.
  if (!authorization.starts_with("Bearer ") || authorization.size() == 7) {
    return refusal(401, "unauthorized", "Sign in first");
  }
  // Comes before the body is read, so an unknown service gets its 404 even when the body is
  // malformed.
  if (std::optional<BackendAnswer> refused = serviceRefusal(serviceId)) return refused;
  const std::optional<json::Json> body = readJsonBody(request.body);
  if (!body) return refusal(400, "invalid_body", "The body is not a JSON object");
  if (action == "challenge") {
    std::lock_guard lock(_mutex);
    return challenge(serviceId, *body);
  }
  // The served ports come from the service API's state: asked before this lock is taken.
  const int port = portFor(serviceId, request.header("X-Korvel-Draxo-Port"));
  std::lock_guard lock(_mutex);
  return enroll(serviceId, *body, port);
}

// With own port 2222 and served ports 8443 and 9443, "auto" gives 8443 and "9443" gives 9443,
// while "1234" and "70000" fall back to 2222. An unserved port is not refused; the profile simply
// names the own one.
int DraxoEnrollmentBackend::portFor(const std::string& serviceId, const std::string& requested) const {
  std::function<std::vector<int>(const std::string&)> served;
  int own = 0;
  {
    // The callback is copied here and called after the lock is released, so it may take locks of
    // its own or call back into this object.
    std::lock_guard lock(_mutex);
    served = _servedPorts;
    own = _node.port;
  }
  if (!served || requested.empty()) return own;
  const std::vector<int> ports = served(serviceId);
  // "auto" leaves the choice to the backend: the service's first extra port, where it has one.
  if (requested == "auto") return ports.empty() ? own : ports.front();
  const std::optional<std::uint64_t> asked = text::wholeNumber(requested);
  // Checked before the narrowing to `int`, so that a huge number cannot wrap round to a port that
  // is served.
  if (!asked || *asked > 65535) return own;
  const int port = static_cast<int>(*asked);
  return std::find(ports.begin(), ports.end(), port) != ports.end() ? port : own;
}

void DraxoEnrollmentBackend::setServedPorts(std::function<std::vector<int>(const std::string& serviceId)> servedPorts) {
  std::lock_guard lock(_mutex);
  _servedPorts = std::move(servedPorts);
}

// No value means go on. It reads nothing that `_mutex` guards, which is why `answer` may call it
// before locking.
std::optional<BackendAnswer> DraxoEnrollmentBackend::serviceRefusal(const std::string& serviceId) const {
  const std::optional<json::Json> service = _services.fullService(serviceId);
  if (!service) return refusal(404, "not_found", "No such service");
  if (!offersDraxo(*service)) return refusal(404, "protocol_not_found", "The service has no DRAXO access");
  return std::nullopt;
}

// `answer` holds `_mutex` during this call, which reads `_revoked` and writes `_challenges`.
BackendAnswer DraxoEnrollmentBackend::challenge(const std::string& serviceId, const json::Json& body) {
  static const std::regex kKeyId("^[0-9a-f]{32}$");
  const std::string keyId = textOf(body, "key_id");
  const std::string publicKey = textOf(body, "public_key");
  // The key is parsed here just to refuse a malformed one early; its text is what gets stored, and
  // `enroll` parses it again.
  if (!std::regex_match(keyId, kKeyId) || !ed25519KeyOf(publicKey)) {
    return refusal(400, "invalid_device_key", "The device key is malformed");
  }
  if (_revoked.contains(keyId)) return refusal(403, "device_revoked", "Device key is revoked or unavailable");
  Challenge issued;
  issued.serviceId = serviceId;
  issued.keyId = keyId;
  issued.publicKey = publicKey;
  // The prefix is part of the signed text: the device signs the whole string, not just the random
  // part.
  issued.text = "korvel-draxo-enroll-v1:" + randomText(32);
  issued.expiresAt = now() + _challengeLifetime;
  const std::string id = crypto::uuidV4();
  // Must stay the same derivation as `deviceIdFor`, or the id told here would differ from the one
  // in the profile.
  const std::string deviceId = crypto::sha256Hex(crypto::asBytes("device:" + serviceId + ":" + keyId)).substr(0, 32);
  // Built before `issued` is moved into the map, since the move empties its text.
  json::Json data = {{"challenge", issued.text},
                     {"challenge_id", id},
                     {"expires_at", time::formatIso8601(issued.expiresAt)},
                     {"device_id", deviceId}};
  _challenges[id] = std::move(issued);
  return success(std::move(data));
}

// `answer` holds `_mutex` from the lookup to the reply, so two requests with the same challenge id
// cannot both find it.
BackendAnswer DraxoEnrollmentBackend::enroll(const std::string& serviceId, const json::Json& body, int port) {
  const auto it = _challenges.find(textOf(body, "challenge_id"));
  // An id that belongs to another service is refused before the erase, so the challenge stays
  // usable for its own service.
  if (it == _challenges.end() || it->second.serviceId != serviceId) {
    return refusal(400, "challenge_invalid", "Enrollment challenge is unknown or used");
  }
  // A challenge is taken once, whatever the outcome.
  const Challenge taken = std::move(it->second);
  _challenges.erase(it);
  // The moment of expiry itself still counts: with a lifetime of 300 s, a challenge issued at
  // 12:00:00 is good through 12:05:00.
  if (now() > taken.expiresAt) return refusal(400, "challenge_expired", "Enrollment challenge expired");
  // Asked again although `challenge` did so, as the key may have been revoked between the two
  // steps.
  if (_revoked.contains(taken.keyId)) return refusal(403, "device_revoked", "Device key is revoked or unavailable");
  const std::optional<crypto::Bytes> key = ed25519KeyOf(taken.publicKey);
  const std::optional<crypto::Bytes> signature = crypto::base64Decode(textOf(body, "signature"));
  if (!key || !signature || !crypto::ed25519Verify(*key, crypto::asBytes(taken.text), *signature)) {
    return refusal(403, "signature_invalid", "Device signature is invalid");
  }
  // Without an authorizer the device is taken as it is. The call runs under `_mutex`, so an
  // authorizer that used a locking method of this object would deadlock. The key text is rebuilt
  // from the decoded key, which drops a comment the device sent.
  if (_authorizer) {
    const std::string deviceId = deviceIdFor(serviceId, taken.keyId);
    const DraxoEnrolledDevice device{
        .serviceId = serviceId,
        .deviceId = deviceId,
        .nodeUser = nodeUserFor(deviceId),
        .authorizedKey = std::string(kKeyType) + " " +
                         crypto::base64Encode(ed25519KeyBlob(*key), crypto::Base64Alphabet::Standard,
                                              crypto::Base64Padding::With)};
    if (!_authorizer(device)) return refusal(503, "node_unavailable", "The node cannot take the device now");
  }
  // Reached after the node has accepted the device, so refused ones are not listed. A key that
  // enrolls twice appears twice.
  _enrolled[serviceId].push_back(taken.keyId);
  json::Json envelope = _signer.envelope(profileFor(serviceId, taken, port));
  // Added after signing, so the signature covers the plan through the payload's `routing_sha256`.
  // Text and digest come from the same entry under one lock, and so match.
  if (const auto routing = _routing.find(serviceId); routing != _routing.end()) envelope["routing"] = routing->second;
  return success(std::move(envelope));
}

// Call with `_mutex` held: it reads the node, the profile lifetime and the routing text.
json::Json DraxoEnrollmentBackend::profileFor(const std::string& serviceId, const Challenge& challenge,
                                              int port) const {
  const time::WallTime issued = now();
  const std::string deviceId = deviceIdFor(serviceId, challenge.keyId);
  // The node logs the device in under its node user ("kd_" and the device id's first 24
  // characters), which the tunnel core checks against the device id.
  const json::Json endpoint = {{"host", _node.host},
                               {"ipv6", _node.ipv6},
                               {"port", port},
                               {"username", nodeUserFor(deviceId)},
                               {"host_key", _node.hostKey}};
  json::Json payload = {
      {"protocol", "korvel-draxo"},
      {"profile_schema_version", 1},
      {"wire_major", 1},
      {"subsystem", "korvel-draxo"},
      {"service_id", serviceId},
      {"device_id", deviceId},
      {"issued_at", time::formatIso8601(issued)},
      {"expires_at", time::formatIso8601(issued + _profileLifetime)},
      {"credential", {{"key_id", challenge.keyId}, {"public_key", challenge.publicKey}}},
      {"endpoint", endpoint},
      {"endpoints", json::Json::array({endpoint})},
      {"mtu", 1280},
      // The tunnel's resolver as the core serves it, and the features every node has.
      {"dns", json::Json::array({"10.203.0.1"})},
      {"required_features", json::Json::array({"tcp", "udp"})},
  };
  // Without a plan the member is left out rather than sent empty.
  if (std::string digest = routingDigestLocked(serviceId); !digest.empty()) payload["routing_sha256"] = digest;
  return payload;
}

std::string DraxoEnrollmentBackend::nodeUserFor(const std::string& deviceId) { return draxoNodeUserFor(deviceId); }

// Service "42" and key id "ab12" hash as "device:42:ab12", and the first 32 of the 64 hex digits
// are kept. With the service in the hash, one key has a different device id for each service.
std::string DraxoEnrollmentBackend::deviceIdFor(const std::string& serviceId, const std::string& keyId) {
  return crypto::sha256Hex(crypto::asBytes("device:" + serviceId + ":" + keyId)).substr(0, 32);
}

void DraxoEnrollmentBackend::setNode(DraxoNodeEndpoint node) {
  std::lock_guard lock(_mutex);
  _node = std::move(node);
}

void DraxoEnrollmentBackend::setRouting(const std::string& serviceId, json::Json plan) {
  std::lock_guard lock(_mutex);
  if (plan.is_null()) {
    _routing.erase(serviceId);
  } else {
    // Kept as text, not as JSON, because the digest is over exact bytes: what is hashed has to be
    // the very string the envelope carries.
    _routing[serviceId] = compactJson(plan);
  }
}

std::string DraxoEnrollmentBackend::routingSha256(const std::string& serviceId) const {
  std::lock_guard lock(_mutex);
  return routingDigestLocked(serviceId);
}

std::string DraxoEnrollmentBackend::routingDigestLocked(const std::string& serviceId) const {
  const auto routing = _routing.find(serviceId);
  return routing == _routing.end() ? std::string() : crypto::sha256Hex(crypto::asBytes(routing->second));
}

// Leaves `_challenges` and `_enrolled` as they are: a pending challenge is refused when `enroll`
// checks the key, and past enrollments stay listed.
void DraxoEnrollmentBackend::revokeKey(const std::string& keyId) {
  std::lock_guard lock(_mutex);
  _revoked.insert(keyId);
}

// Applies to challenges issued from now on; a stored one keeps the expiry it was given.
void DraxoEnrollmentBackend::setChallengeLifetime(std::chrono::seconds lifetime) {
  std::lock_guard lock(_mutex);
  _challengeLifetime = lifetime;
}

void DraxoEnrollmentBackend::setProfileLifetime(std::chrono::seconds lifetime) {
  std::lock_guard lock(_mutex);
  _profileLifetime = lifetime;
}

json::Json DraxoEnrollmentBackend::issuedRevision(const std::string& serviceId) const {
  std::lock_guard lock(_mutex);
  // The port is left out, as it is chosen per request in `portFor` and is not a property of the
  // node alone.
  json::Json revision = {{"endpoint", {{"host", _node.host}, {"ipv6", _node.ipv6}, {"host_key", _node.hostKey}}}};
  if (std::string digest = routingDigestLocked(serviceId); !digest.empty()) revision["routing_sha256"] = digest;
  return revision;
}

std::vector<std::string> DraxoEnrollmentBackend::enrolledKeys(const std::string& serviceId) const {
  std::lock_guard lock(_mutex);
  const auto it = _enrolled.find(serviceId);
  return it == _enrolled.end() ? std::vector<std::string>{} : it->second;
}

time::WallTime DraxoEnrollmentBackend::now() const { return _clock->wallNow(); }

}  // namespace korvel::testing::backend
