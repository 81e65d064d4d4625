#pragma once

// SpeedPointServer: a speed-test point for tests. It serves GET /download?bytes=n to a
// bearer token with exactly n bytes (application/octet-stream, no encoding) over TLS with
// its own self-signed certificate, which a lease hands to the client. Faults, each taken by
// one request in order (or set for all): a download cut off by a reset, a wrong length, a
// "content-encoding", a 206, slow chunks, an answer that stalls after its head, more bytes
// than asked (chunked framing past the announced length). GET /health answers 200 "ok" to a
// bearer token (a latency probe's target), after a delay a test may set.
//
//   SpeedPointServer point({.port = 0});
//   lease["url"] = point.url();  lease["certificate_pem"] = point.certificatePem();
//   point.setPace(64 * 1024, 5ms);                       // 64 KiB every 5 ms
//   point.queueFaults({SpeedPointFault::stall});         // the next request stalls
//   point.tokens(); point.requestedBytes();              // what the clients sent
//
// The bind address and the port are settings (KORVEL_SPEED_POINT_PORT is the caller's).

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testing/speed_point/tls_http_peer.h"

namespace korvel::testing::speed_point {

enum class SpeedPointFault { none, cutDownload, wrongLength, contentEncoding, partialContent, slowChunks, stall, moreBytes };

class SpeedPointServer {
 public:
  struct Settings {
    std::string bindAddress = "127.0.0.1";
    int port = 0;
    // Another certificate to present than the one certificatePem() names (a lease that
    // names a certificate the point does not have); empty: its own.
    backend::KeyPair presented;
  };

  // Throws std::runtime_error when it cannot listen.
  explicit SpeedPointServer(Settings settings);

  // "https://<address>:<port>".
  std::string url() const;
  int port() const { return _peer->port(); }
  // The certificate a lease names for this point (its own, self-signed, for its address).
  const std::string& certificatePem() const { return _own.certificatePem; }

  // Body pieces of `bytes` with `pause` between them (default 64 KiB, no pause).
  void setPace(std::size_t bytes, std::chrono::milliseconds pause);
  // The pause between pieces of a slowChunks answer (default 2 s).
  void setSlowPause(std::chrono::milliseconds pause);
  // How long each GET /health waits before its answer (default none); a status other than
  // 200 for it.
  void setHealthDelay(std::chrono::milliseconds delay);
  void setHealthStatus(int status);
  // The bearer tokens of the GET /health requests, in order.
  std::vector<std::string> healthTokens() const;
  void queueFaults(std::vector<SpeedPointFault> faults);
  // A fault for every request after the queued ones.
  void setFault(SpeedPointFault fault);

  // The bearer tokens and the "bytes" asked for, per request in order.
  std::vector<std::string> tokens() const;
  std::vector<std::int64_t> requestedBytes() const;
  // The "accept-encoding" of each request.
  std::vector<std::string> acceptEncodings() const;
  int requests() const { return _peer->requests(); }
  int connections() const { return _peer->connections(); }
  void stop() { _peer->stop(); }

 private:
  void answer(const PeerRequest& request, PeerExchange& exchange);

  backend::KeyPair _own;
  mutable std::mutex _mutex;
  std::deque<SpeedPointFault> _queued;
  SpeedPointFault _fault = SpeedPointFault::none;
  std::size_t _pieceBytes = 64 * 1024;
  std::chrono::milliseconds _pause{0};
  std::chrono::milliseconds _slowPause{2000};
  std::chrono::milliseconds _healthDelay{0};
  int _healthStatus = 200;
  std::vector<std::string> _healthTokens;
  std::vector<std::string> _tokens;
  std::vector<std::int64_t> _bytes;
  std::vector<std::string> _encodings;
  std::unique_ptr<TlsHttpPeer> _peer;
};

}  // namespace korvel::testing::speed_point
