#pragma once

// DraxoFeatureRoutes: the Draxo feature grant and revision calls of the test backend.
//
//   GET /services/{id}/draxo/features?device_id=   {"status": "success", "data": a feature grant
//       envelope {schema_version, key_id, payload, signature}} signed with the backend's Draxo
//       key (BackendSettings) over the grant context; payload {kind "korvel-draxo-features",
//       schema_version 1, service_id, device_id, canary, features, issued_at, expires_at}
//   GET /services/{id}/draxo/revision?device_id=   the profile revision {profile_cache,
//       device_id, lease_active, endpoint {host, ipv6, host_key}[, routing_sha256,
//       split_unavailable]}: the endpoint and plan of the profiles the backend issues
//   GET /services/{id}/draxo/revision?scope=node   the node revision {scope "node", node, host}:
//       by default "node-1" on the profiles' host
//
// Refusals (the API's error envelope): no bearer token 401 "unauthorized"; a service id that
// is not a positive decimal 404 "not_found"; a device id other than 32 lower-case hex digits
// 400 "invalid_device_id". Times come from the settings' clock. Every method is thread-safe.
//
//   routes.setGrant("42", {.features = {"v2", "d2_hybrid"}, .lifetime = 30s});
//   routes.setProfileRevision("42", {{"lease_active", false}});   // members replaced
//   routes.setNode("42", "fra-2", "127.0.0.1");

#include <chrono>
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
#include "testing/backend/core/draxo_profile_signer.h"
#include "testing/backend/core/received_request.h"

namespace korvel::testing::backend {

struct DraxoGrantPlan {
  std::vector<std::string> features = {"v2"};
  bool canary = true;
  std::chrono::seconds lifetime = std::chrono::hours(1);
};

class DraxoFeatureRoutes {
 public:
  explicit DraxoFeatureRoutes(const BackendSettings& settings);

  // The answer to a request for one of the routes above; none for other routes.
  std::optional<BackendAnswer> answer(const ReceivedRequest& request);

  void setGrant(const std::string& serviceId, DraxoGrantPlan plan);
  // What the backend's profiles of a service carry (members over the default revision, as
  // DraxoEnrollmentBackend::issuedRevision gives them); unset, the revisions name the
  // backend's own address and no host key.
  void setIssuedRevision(std::function<json::Json(const std::string& serviceId)> issued);
  // Members set over the default profile revision of the service.
  void setProfileRevision(const std::string& serviceId, json::Json members);
  void setNode(const std::string& serviceId, std::string node, std::string host);

  // The trust roots that verify the grants: the same key as the profiles'.
  std::string trustRoots() const { return _signer.trustRoots(); }

 private:
  BackendAnswer features(const std::string& serviceId, const std::string& deviceId);
  BackendAnswer profileRevision(const std::string& serviceId, const std::string& deviceId);
  BackendAnswer nodeRevision(const std::string& serviceId);
  json::Json issuedRevision(const std::string& serviceId) const;

  const time::Clock* _clock;
  std::string _defaultHost;
  DraxoProfileSigner _signer;
  mutable std::mutex _mutex;
  std::map<std::string, DraxoGrantPlan> _grants;
  std::function<json::Json(const std::string&)> _issued;
  std::map<std::string, json::Json> _revisions;
  std::map<std::string, std::pair<std::string, std::string>> _nodes;
};

}  // namespace korvel::testing::backend
