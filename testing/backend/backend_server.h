#pragma once

// BackendServer: the local HTTPS backend for tests and for running the client locally.
//
//   BackendServer backend;                    // BackendSettings: ports, host names, fixtures
//   backend.start();                          // throws BackendError when it cannot start
//   backend.port(); backend.mirrorPort();
//   trust backend.caCertificatePem() in the client; map the host names to 127.0.0.1
//   backend.setFault("GET", "/account/info", {.status = 401, .refusalCode = "token_revoked"});
//   backend.setServeWrongCertificate(true);   // next handshakes get a certificate for another name
//   backend.connectionCount();                // TLS connections the main server accepted
//   backend.freeVpn().setLeaseLifetime(-1s);  // free leases issued already expired
//   backend.resumedConnectionCount();         // ... of them, resumed sessions
//   backend.nopay().refuseConnect("c-de-fra", NopayRefusal{.code = "candidate_unavailable"});
//
// Two servers: the main one with a leaf signed by a test authority made at start (the
// host names of the settings and the bind address), and the mirror with a self-signed
// certificate. Both serve the route table of the fixtures folder (routes.json): each
// route a method, a path and a JSON fixture body, under any of the API base paths; then
// the computed routes: service configurations (service_configurations.h), the free tier
// (free_vpn_backend.h) and the free test drive (nopay/nopay_backend.h). Servers run on
// their own threads; every call here is thread-safe.

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "testing/backend/core/backend_error.h"
#include "testing/backend/core/backend_settings.h"
#include "testing/backend/core/received_request.h"
#include "testing/backend/route_fault.h"
// Whole, so that tests reach the service API's state and modules through serviceApi().
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/core/test_ca.h"

namespace korvel::testing::backend {

class DraxoFeatureRoutes;
class DraxoEnrollmentBackend;
class FreeVpnBackend;
class NopayBackend;
class ServiceApi;

class BackendServer {
 public:
  explicit BackendServer(BackendSettings settings = {});
  ~BackendServer();
  BackendServer(const BackendServer&) = delete;
  BackendServer& operator=(const BackendServer&) = delete;

  void start();
  void stop();

  const BackendSettings& settings() const;
  int port() const;
  int mirrorPort() const;
  const std::string& caCertificatePem() const;
  // The authority's PEM as a file (in the output folder).
  const std::string& caCertificatePath() const;
  const std::string& mirrorCertificatePem() const;
  // A server certificate signed by the authority the main server's leaf chains to, so a
  // client that trusts caCertificatePath() trusts it too (the servers of a test world).
  // Valid once started; throws BackendError before.
  KeyPair issueCertificate(const CertificateRequest& request) const;

  // Routes as "METHOD /path".
  std::vector<std::string> routes() const;
  // Adds or replaces a route answering a fixture body (JSON text) with a status and headers.
  void setRoute(const std::string& method, const std::string& path, const std::string& jsonBody, int status = 200,
                std::vector<std::pair<std::string, std::string>> headers = {});

  void setFault(const std::string& method, const std::string& route, RouteFault fault);
  void clearFaults();
  void setServeWrongCertificate(bool on);

  // The free tier's state and its test controls (lease lifetime, expiry, sessions); valid
  // once started.
  FreeVpnBackend& freeVpn();
  // The free test drive's API, its trials and its test controls (nopay/nopay_backend.h);
  // valid once started.
  NopayBackend& nopay();
  // The service API's computed routes, their shared account state and the modules' test
  // controls (service_api/service_api.h); valid once started.
  ServiceApi& serviceApi();
  // The Draxo feature grant and revision routes and their test controls; valid once started.
  DraxoFeatureRoutes& draxoFeatures();
  // The Draxo services' device enrollment (challenge and enroll) and its test controls
  // (revoked keys, the node profiles name); valid once started.
  DraxoEnrollmentBackend& draxoEnrollment();
  // The trust roots text naming the key that signs Draxo profiles: {"<key id>": "<base64>"}.
  std::string draxoTrustRoots() const;

  int connectionCount(ServerRole server = ServerRole::main) const;
  // Of those, the ones whose handshake resumed an earlier TLS session.
  int resumedConnectionCount(ServerRole server = ServerRole::main) const;
  std::vector<ReceivedRequest> requests() const;
  std::size_t requestCount(const std::string& method, const std::string& route) const;
  // The newest request of a method and route (the app's other requests may come after it).
  std::optional<ReceivedRequest> lastRequest(const std::string& method, const std::string& route) const;
  void clearRequests();

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

}  // namespace korvel::testing::backend
