/*
 * Answers the GET calls for feature grants and for profile and node revisions. `answer` cuts the
 * service id and the call out of the path, checks the request and hands it to one of three
 * builders, which start from defaults and lay over them what the setters stored for that service.
 * Grants leave in a signed envelope, revisions as plain data. `_mutex` guards the stored settings
 * and is released before the callback of `setIssuedRevision` runs.
 */
#include "testing/backend/draxo_feature_routes.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "lib/crypto/signature_contexts.h"
#include "lib/json/members.h"
#include "lib/time/rfc3339.h"
#include "lib/time/system_clock.h"

namespace korvel::testing::backend {

namespace {

constexpr std::string_view kServices = "/services/";
constexpr std::string_view kDraxo = "/draxo/";

// At most 18 digits keeps the value below the 64-bit limit, so the `std::stoll` in `features`
// cannot overflow. "0" and "042" are refused for their leading zero.
bool isPositiveDecimal(std::string_view id) {
  return !id.empty() && id.size() <= 18 && id.front() != '0' &&
         std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isDeviceId(std::string_view id) {
  return id.size() == 32 &&
         std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool hasBearer(const ReceivedRequest& request) {
  const std::string authorization = request.header("Authorization");
  return authorization.size() > 7 && authorization.compare(0, 7, "Bearer ") == 0;
}

}  // namespace

// The signer has the key id and seed of the profiles' signer but the grant context in place of
// `draxoProfileContext`. The clock is not owned and must outlive this object.
DraxoFeatureRoutes::DraxoFeatureRoutes(const BackendSettings& settings)
    : _clock(settings.clock != nullptr ? settings.clock : &time::SystemClock::instance()),
      _defaultHost(settings.bindAddress),
      _signer(settings.draxoProfileKeyId, settings.draxoProfileSeed, std::string(crypto::kDraxoGrantContext)) {}

std::optional<BackendAnswer> DraxoFeatureRoutes::answer(const ReceivedRequest& request) {
  const std::string_view route = request.route;
  if (request.method != "GET" || !route.starts_with(kServices)) return std::nullopt;
  // For "/services/42/draxo/revision" the search starts at 10 and finds 12, so the id is "42" and
  // the call, from 19 on, is "revision".
  const std::size_t draxo = route.find(kDraxo, kServices.size());
  if (draxo == std::string_view::npos) return std::nullopt;
  const std::string_view call = route.substr(draxo + kDraxo.size());
  // Other calls under the same path get no answer here, not a 404, and this comes before the token
  // check, so they remain free for another handler.
  if (call != "features" && call != "revision") return std::nullopt;
  const std::string serviceId(route.substr(kServices.size(), draxo - kServices.size()));

  if (!hasBearer(request)) return refusal(401, "unauthorized", "Unauthorized");
  if (!isPositiveDecimal(serviceId)) return refusal(404, "not_found", "Service not found");
  // Stands before the device id check because a node revision concerns no device and its request
  // need not name one.
  if (call == "revision" && request.queryValue("scope") == "node") return nodeRevision(serviceId);
  const std::string deviceId = request.queryValue("device_id");
  if (!isDeviceId(deviceId)) return refusal(400, "invalid_device_id", "Invalid device id");
  return call == "features" ? features(serviceId, deviceId) : profileRevision(serviceId, deviceId);
}

BackendAnswer DraxoFeatureRoutes::features(const std::string& serviceId, const std::string& deviceId) {
  // A service without a stored grant keeps this default plan: feature "v2", canary on, one hour.
  DraxoGrantPlan plan;
  {
    std::lock_guard lock(_mutex);
    if (auto it = _grants.find(serviceId); it != _grants.end()) plan = it->second;
  }
  const time::WallTime issued = _clock->wallNow();
  // The service id goes out as a number. The conversion relies on `answer` having let through
  // nothing but a positive decimal.
  const json::Json payload = {{"kind", "korvel-draxo-features"},
                              {"schema_version", 1},
                              {"service_id", std::stoll(serviceId)},
                              {"device_id", deviceId},
                              {"canary", plan.canary},
                              {"features", plan.features},
                              {"issued_at", time::formatRfc3339(issued)},
                              {"expires_at", time::formatRfc3339(issued + plan.lifetime)}};
  return success(_signer.envelope(payload));
}

// Three layers, the later one winning: defaults, what the issued profiles carry, then the members
// set for the service. They merge by top-level member, so {"lease_active": false} changes that
// one, while a set "endpoint" replaces the whole object.
BackendAnswer DraxoFeatureRoutes::profileRevision(const std::string& serviceId, const std::string& deviceId) {
  json::Json data = {{"profile_cache", true},
                     {"device_id", deviceId},
                     {"lease_active", true},
                     {"endpoint", {{"host", _defaultHost}, {"ipv6", ""}, {"host_key", ""}}},
                     {"split_unavailable", json::Json::array()}};
  // Fetched before the lock below, since `issuedRevision` locks the same mutex and would deadlock
  // under it.
  const json::Json issued = issuedRevision(serviceId);
  for (const auto& [key, value] : issued.items()) data[key] = value;
  std::lock_guard lock(_mutex);
  if (auto it = _revisions.find(serviceId); it != _revisions.end()) {
    for (const auto& [key, value] : it->second.items()) data[key] = value;
  }
  return success(std::move(data));
}

// Copies the callback under the lock and calls it outside, so that it can take the locks of the
// object it asks. With no callback the result is an empty object, which changes nothing when
// merged.
json::Json DraxoFeatureRoutes::issuedRevision(const std::string& serviceId) const {
  std::function<json::Json(const std::string&)> issued;
  {
    std::lock_guard lock(_mutex);
    issued = _issued;
  }
  return issued ? issued(serviceId) : json::Json::object();
}

BackendAnswer DraxoFeatureRoutes::nodeRevision(const std::string& serviceId) {
  // The node the profiles send the device to, unless one is set.
  const json::Json issued = issuedRevision(serviceId);
  const json::Json* endpoint = json::presentMember(issued, "endpoint");
  // The host is the one in the issued endpoint, else the backend's bind address. A node set for
  // the service replaces both name and host.
  std::pair<std::string, std::string> node{
      "node-1", (endpoint ? json::textMember(*endpoint, "host") : std::nullopt).value_or(_defaultHost)};
  {
    std::lock_guard lock(_mutex);
    if (auto it = _nodes.find(serviceId); it != _nodes.end()) node = it->second;
  }
  return success({{"scope", "node"}, {"node", node.first}, {"host", node.second}});
}

void DraxoFeatureRoutes::setGrant(const std::string& serviceId, DraxoGrantPlan plan) {
  std::lock_guard lock(_mutex);
  _grants[serviceId] = std::move(plan);
}

void DraxoFeatureRoutes::setIssuedRevision(std::function<json::Json(const std::string& serviceId)> issued) {
  std::lock_guard lock(_mutex);
  _issued = std::move(issued);
}

// Replaces the members set earlier for the service instead of adding to them; an empty object
// brings the defaults back.
void DraxoFeatureRoutes::setProfileRevision(const std::string& serviceId, json::Json members) {
  std::lock_guard lock(_mutex);
  _revisions[serviceId] = std::move(members);
}

void DraxoFeatureRoutes::setNode(const std::string& serviceId, std::string node, std::string host) {
  std::lock_guard lock(_mutex);
  _nodes[serviceId] = {std::move(node), std::move(host)};
}

}  // namespace korvel::testing::backend
