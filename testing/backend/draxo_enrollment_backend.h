#pragma once

// DraxoEnrollmentBackend: the test backend's two device enrollment steps of a Draxo service.
//
//   POST /services/{id}/draxo/challenge  {"key_id", "public_key"}
//        -> {"challenge", "challenge_id", "expires_at", "device_id"}
//   POST /services/{id}/draxo/enroll     {"challenge_id", "signature"}
//        -> the signed profile envelope for the test node, bound to the enrolled key, its
//           endpoint on the port "X-Korvel-Draxo-Port" names when the service's node listens
//           there (setServedPorts; "auto": the first such port), else on the node's own
//           port; for a
//           service given a split plan (setRouting), the envelope carries the plan as its
//           "routing" text beside the payload and the payload its "routing_sha256"
//
// The enroll step takes a challenge once, for the service and key it was issued to, before
// it expires, and only with a valid Ed25519 signature by that key over the challenge's UTF-8
// bytes. Refusals in the API's error envelope:
//   no bearer token                          401 "unauthorized"
//   unknown service                          404 "not_found"
//   a service without Draxo                  404 "protocol_not_found"
//   key id or public key malformed           400 "invalid_device_key"
//   a revoked key (revokeKey)                403 "Device key is revoked or unavailable"
//   unknown, used or foreign challenge id    400 "challenge_invalid"
//   expired challenge                        400 "challenge_expired"
//   bad signature                            403 "Device signature is invalid"
// Every method is thread-safe.

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "testing/backend/core/backend_answer.h"
#include "testing/backend/core/backend_settings.h"
#include "testing/backend/core/draxo_node.h"
#include "testing/backend/core/draxo_profile_signer.h"
#include "testing/backend/core/received_request.h"
#include "testing/backend/service_api/service_configurations.h"

namespace korvel::testing::backend {

// The node a service's profile sends the device to.
class DraxoEnrollmentBackend {
 public:
  // `services` outlives this object. The node's host key defaults to the one the free nodes
  // fixture names.
  DraxoEnrollmentBackend(const BackendSettings& settings, const ServiceConfigurations& services);

  // The answer for a challenge or enroll route; none for any other route.
  std::optional<BackendAnswer> answer(const ReceivedRequest& request);

  // The device id the profiles of a service name for an enrolled key (its node user is
  // "kd_" and the first 24 characters).
  static std::string deviceIdFor(const std::string& serviceId, const std::string& keyId);
  // The node user of a device id.
  static std::string nodeUserFor(const std::string& deviceId);

  void setNode(DraxoNodeEndpoint node);
  // The ports a service's node listens on beside the node's own (its port plan's extra
  // Draxo ports); at start none.
  void setServedPorts(std::function<std::vector<int>(const std::string& serviceId)> servedPorts);
  // Challenges and enrollments of this key are refused from now on.
  void revokeKey(const std::string& keyId);
  void setChallengeLifetime(std::chrono::seconds lifetime);
  void setProfileLifetime(std::chrono::seconds lifetime);
  // The split plan the profiles of a service carry from now on ({"revision", "entry_service_id",
  // "rules", "others"}, as the tunnel core reads it); null: none. The routing text is the
  // plan in compact JSON; its SHA-256 answers routingSha256.
  void setRouting(const std::string& serviceId, json::Json plan);
  // The "routing_sha256" the service's profiles carry; empty without a plan.
  std::string routingSha256(const std::string& serviceId) const;
  // What the profiles of a service carry that the revision call reports: {"endpoint": {host,
  // ipv6, host_key}} and, with a split plan, its "routing_sha256".
  json::Json issuedRevision(const std::string& serviceId) const;
  // The key ids enrolled for a service, in order.
  std::vector<std::string> enrolledKeys(const std::string& serviceId) const;
  const DraxoProfileSigner& signer() const { return _signer; }

 private:
  struct Challenge {
    std::string serviceId;
    std::string keyId;
    std::string publicKey;
    std::string text;
    time::WallTime expiresAt{};
  };

  BackendAnswer challenge(const std::string& serviceId, const json::Json& body);
  BackendAnswer enroll(const std::string& serviceId, const json::Json& body, int port);
  // The endpoint port of a service's profile for the port a request asks for ("" for none).
  int portFor(const std::string& serviceId, const std::string& requested) const;
  std::optional<BackendAnswer> serviceRefusal(const std::string& serviceId) const;
  json::Json profileFor(const std::string& serviceId, const Challenge& challenge, int port) const;
  // The SHA-256 of the service's routing text; empty without a plan. Under _mutex.
  std::string routingDigestLocked(const std::string& serviceId) const;
  time::WallTime now() const;

  mutable std::mutex _mutex;
  const ServiceConfigurations& _services;
  const time::Clock* _clock;
  DraxoProfileSigner _signer;
  std::function<bool(const DraxoEnrolledDevice&)> _authorizer;
  DraxoNodeEndpoint _node;
  std::function<std::vector<int>(const std::string&)> _servedPorts;
  std::chrono::seconds _challengeLifetime{300};
  std::chrono::seconds _profileLifetime{86400};
  std::map<std::string, Challenge> _challenges;  // by challenge id
  std::set<std::string> _revoked;
  std::map<std::string, std::vector<std::string>> _enrolled;
  std::map<std::string, std::string> _routing;  // routing text by service id
};

}  // namespace korvel::testing::backend
