#pragma once

// NopayDoorServer: an emergency access point ("door") of the test drive's API: an HTTPS
// server with a self-signed certificate of its own (made at start, a key no one else has)
// that forwards every request under its base path ("/__api/api") to the test backend, as a
// real door forwards the API. The client reaches it only by the door's pin.
//
//   NopayDoorServer door({.upstreamPort = backend.port(), .upstreamCaPath = backend.caCertificatePath()});
//   door.pin();                           // base64 SHA-256 of the certificate's SubjectPublicKeyInfo
//   door.entry("door-a.korvel-mirror.test", 7);   // the start answer's door, pinned
//   curl --connect-to door-a.korvel-mirror.test:443:127.0.0.1:<door.port()> ...
//
// Requests outside the base path answer 404 "not_found"; a backend that does not answer
// gives 502. The backend sees each request with its path and headers (Host and hop headers
// dropped), its own faults and request log apply. Every host and port is a setting.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testing/backend/nopay/https_listener.h"
#include "testing/backend/nopay/nopay_settings.h"

namespace korvel::testing::backend {

class NopayDoorServer {
 public:
  struct Settings {
    std::string bindAddress = "127.0.0.1";
    int port = 0;
    // The names the door's certificate carries (one-label hosts under the door domains).
    std::vector<std::string> hostNames = {"*.korvel-mirror.test", "*.korvel-backup.test"};
    std::string basePath = "/__api/api";
    // The backend it forwards to, and the authority its certificate chains to.
    std::string upstreamAddress = "127.0.0.1";
    int upstreamPort = 0;
    std::string upstreamCaPath;
  };

  // Throws BackendError when it cannot listen or make its certificate.
  explicit NopayDoorServer(Settings settings);

  int port() const { return _listener->port(); }
  const std::string& address() const { return _listener->address(); }
  const std::string& certificatePem() const { return _keys.certificatePem; }
  const std::string& pin() const { return _pin; }
  // The door as a start answer names it: base "https://<host>/__api/api", port 443, this pin.
  NopayDoorEntry entry(const std::string& host, std::int64_t id = 0) const;
  // "METHOD /path" of every request forwarded, in order.
  std::vector<std::string> forwarded() const;
  void stop();

 private:
  NopayHttpReply forward(const NopayHttpExchange& in);

  Settings _settings;
  KeyPair _keys;
  std::string _pin;
  mutable std::mutex _mutex;
  std::vector<std::string> _forwarded;
  std::unique_ptr<NopayHttpsListener> _listener;
};

}  // namespace korvel::testing::backend
