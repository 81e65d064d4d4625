#pragma once

// Settings of the local test backend. Every host name and port is a setting; port 0 lets
// the system choose (read the chosen one back from the server).

#include <string>
#include <vector>

namespace korvel::testing::backend {

struct BackendSettings {
  std::string bindAddress = "127.0.0.1";
  int port = 0;
  int mirrorPort = 0;
  // JSON fixtures and their route table (routes.json).
  std::string fixturesDir = KORVEL_BACKEND_FIXTURES_DIR;
  // Names the main server's certificate carries (besides bindAddress as an IP address):
  // the built-in API hosts, the site-mirror domain and the website, all test values.
  std::vector<std::string> hostNames = {"api.korvelvpn.test",    "api.korvel-backup.test", "korvel-mirror.test",
                                        "*.korvel-mirror.test",  "*.korvel-backup.test",   "korvelvpn.test",
                                        "www.korvelvpn.test",    "localhost"};
  // Names of the mirror server's self-signed certificate (one-label mirror subdomains).
  std::vector<std::string> mirrorHostNames = {"*.korvel-mirror.test", "*.korvel-backup.test"};
  // API base paths a route may sit under: "/health" also answers "/api/health" and
  // "/__api/api/health".
  std::vector<std::string> basePaths = {"/api", "/__api/api"};
  // Where the authority's PEM is written for other processes; empty: a fresh temp folder.
  std::string outputDir;
  int workerThreads = 64;
};

}  // namespace korvel::testing::backend
