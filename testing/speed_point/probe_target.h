#pragma once

// ProbeTarget: a loopback HTTPS address for latency probes. It answers every GET with a
// small body, after the delay next in its list (none once the list is used up), with the
// status it is set to; it may also hold answers back until told (a stalled target).
//
//   ProbeTarget target({.certificate = ca.issue({.dnsNames = {"probe.test"}, .ipAddresses = {"127.0.0.1"}})});
//   target.setDelays({0ms, 40ms, 25ms, 31ms});   // the warm-up, then three samples
//   target.setStatus(500);
//   target.setPathDelays({{"/probe/201", 10ms}, {"/probe/202", 60ms}});
//   "https://probe.test:" + std::to_string(target.port()) + "/probe"
//   target.requests(); target.connections(); target.headers();  // what the clients sent

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testing/speed_point/tls_http_peer.h"

namespace korvel::testing::speed_point {

class ProbeTarget {
 public:
  using Settings = TlsHttpPeer::Settings;

  // Throws std::runtime_error when it cannot listen.
  explicit ProbeTarget(Settings settings);

  int port() const { return _peer->port(); }
  const std::string& address() const { return _peer->address(); }
  int requests() const { return _peer->requests(); }
  int connections() const { return _peer->connections(); }
  // The headers of every request, in order.
  std::vector<std::map<std::string, std::string>> headers() const;

  void setDelays(std::vector<std::chrono::milliseconds> delays);
  // The delay of every request for a path once the list of delays is used up (a world's
  // locations, each at its own distance).
  void setPathDelays(std::map<std::string, std::chrono::milliseconds> delays);
  void setStatus(int status);
  // Stalled: requests get no answer until the target stops.
  void setStalled(bool stalled);
  void stop() { _peer->stop(); }

 private:
  void answer(const PeerRequest& request, PeerExchange& exchange);

  mutable std::mutex _mutex;
  std::deque<std::chrono::milliseconds> _delays;
  std::map<std::string, std::chrono::milliseconds> _pathDelays;
  int _status = 200;
  bool _stalled = false;
  std::vector<std::map<std::string, std::string>> _headers;
  std::unique_ptr<TlsHttpPeer> _peer;
};

}  // namespace korvel::testing::speed_point
