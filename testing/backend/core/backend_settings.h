#pragma once

// Settings of the local test backend. Every host name and port is a setting; port 0 lets
// the system choose (read the chosen one back from the server).

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/crypto/signature_contexts.h"
#include "lib/time/clock.h"

namespace korvel::testing::backend {

// A device key a Draxo enrolment has just accepted, as the node must learn it before the
// device dials: the node user the profile names and the key as one authorized_keys entry
// ("ssh-ed25519 <base64>", rebuilt from the checked key, so nothing the client sent beyond
// the key itself reaches the node's files).
struct DraxoEnrolledDevice {
  std::string serviceId;
  std::string deviceId;
  std::string nodeUser;
  std::string authorizedKey;
};

struct BackendSettings {
  std::string bindAddress = "127.0.0.1";
  int port = 0;
  int mirrorPort = 0;
  // JSON fixtures and their route table (routes.json).
  std::string fixturesDir = KORVEL_BACKEND_FIXTURES_DIR;
  // Names the main server's certificate carries (besides bindAddress as an IP address):
  // the built-in API hosts, the site-mirror domain, the website and the update bucket, all
  // test values.
  std::vector<std::string> hostNames = {"api.korvelvpn.test",   "api.korvel-backup.test", "korvel-mirror.test",
                                        "*.korvel-mirror.test", "*.korvel-backup.test",   "korvelvpn.test",
                                        "www.korvelvpn.test",   "updates.korvelvpn.test", "localhost"};
  // Names of the mirror server's self-signed certificate (one-label mirror subdomains).
  std::vector<std::string> mirrorHostNames = {"*.korvel-mirror.test", "*.korvel-backup.test"};
  // API base paths a route may sit under: "/health" also answers "/api/health" and
  // "/__api/api/health".
  std::vector<std::string> basePaths = {"/api", "/__api/api"};
  // Where the authority's PEM is written for other processes; empty: a fresh temp folder.
  std::string outputDir;
  int workerThreads = 64;

  // The test account that signs in with e-mail and password (printed by scripts/run); its
  // client id is the one the fixture tokens name. Test values, not secrets.
  std::string testAccountClientId = "1001";
  std::string testAccountEmail = "tester@korvel.test";
  std::string testAccountPassword = "korvel-test-password";

  // The clock of the times the backend issues (free leases); a test may hand in its
  // virtual clock, which the server's threads read. Null: the machine's clock.
  const time::Clock* clock = nullptr;
  // The day the account's story is dated from (story_dates.h): every renewal, suspension,
  // payment and message date the backend serves counts from it. None: the clock's day when
  // the server starts, kept for the server's life.
  std::optional<std::chrono::sys_days> storyStartDay;
  // The key that signs Draxo profile envelopes (the free sessions' leases): its id, its
  // 32-byte Ed25519 seed, and the context text the signature covers before the payload.
  // A client trusts it through its built-in trust root, a build setting whose default is
  // this test key (BackendServer::draxoTrustRoots() answers it).
  std::string draxoProfileKeyId = "draxo-test-1";
  std::string draxoProfileSeed = "korvel-draxo-profile-test-seed01";
  std::string draxoProfileContext = std::string(crypto::kDraxoProfileContext);
  // How long a free session's lease is valid from its issue.
  std::chrono::seconds freeLeaseLifetime = std::chrono::hours(1);
  // Tells the node a service's profile names about a freshly enrolled device key (a world
  // with a real node authorises the key with its sshd and makes the node user). Called
  // before the enrolment answers; false fails the enrolment with 503 "node_unavailable",
  // so a device never holds a profile its node refuses. Empty: nobody is told.
  std::function<bool(const DraxoEnrolledDevice&)> draxoNodeAuthorizer;
};

}  // namespace korvel::testing::backend
