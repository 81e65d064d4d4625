#include "testing/speed_point/probe_target.h"

#include <thread>

namespace korvel::testing::speed_point {

namespace {

// Sleeps in small steps so that a stopping peer is not held up.
void pause(std::chrono::milliseconds d, const PeerExchange& exchange) {
  const auto end = std::chrono::steady_clock::now() + d;
  while (!exchange.stopping() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(5),
                                                                              end - std::chrono::steady_clock::now()));
  }
}

}  // namespace

ProbeTarget::ProbeTarget(Settings settings)
    : _peer(std::make_unique<TlsHttpPeer>(std::move(settings),
                                          [this](const PeerRequest& r, PeerExchange& x) { answer(r, x); })) {}

std::vector<std::map<std::string, std::string>> ProbeTarget::headers() const {
  std::lock_guard guard(_mutex);
  return _headers;
}

void ProbeTarget::setDelays(std::vector<std::chrono::milliseconds> delays) {
  std::lock_guard guard(_mutex);
  _delays.assign(delays.begin(), delays.end());
}

void ProbeTarget::setPathDelays(std::map<std::string, std::chrono::milliseconds> delays) {
  std::lock_guard guard(_mutex);
  _pathDelays = std::move(delays);
}

void ProbeTarget::setStatus(int status) {
  std::lock_guard guard(_mutex);
  _status = status;
}

void ProbeTarget::setStalled(bool stalled) {
  std::lock_guard guard(_mutex);
  _stalled = stalled;
}

void ProbeTarget::answer(const PeerRequest& request, PeerExchange& exchange) {
  std::chrono::milliseconds delay{0};
  int status = 200;
  bool stalled = false;
  {
    std::lock_guard guard(_mutex);
    _headers.push_back(request.headers);
    if (!_delays.empty()) {
      delay = _delays.front();
      _delays.pop_front();
    } else if (auto it = _pathDelays.find(request.path); it != _pathDelays.end()) {
      delay = it->second;
    }
    status = _status;
    stalled = _stalled;
  }
  if (stalled) {
    while (!exchange.stopping()) pause(std::chrono::milliseconds(50), exchange);
    return;
  }
  pause(delay, exchange);
  const std::string body = status == 200 ? "ok\n" : "failed\n";
  exchange.write("HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Error") +
                 "\r\nContent-Type: text/plain\r\nCache-Control: no-store\r\nContent-Length: " +
                 std::to_string(body.size()) + "\r\n\r\n" + body);
}

}  // namespace korvel::testing::speed_point
