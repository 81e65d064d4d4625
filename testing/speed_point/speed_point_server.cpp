#include "testing/speed_point/speed_point_server.h"

#include <charconv>
#include <thread>

namespace korvel::testing::speed_point {

namespace {

void pause(std::chrono::milliseconds d, const PeerExchange& exchange) {
  const auto end = std::chrono::steady_clock::now() + d;
  while (!exchange.stopping() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(5),
                                                                              end - std::chrono::steady_clock::now()));
  }
}

std::string hexSize(std::size_t n) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n, 16);
  (void)ec;
  return std::string(buffer, end);
}

}  // namespace

SpeedPointServer::SpeedPointServer(Settings settings)
    : _own(backend::TestCa::selfSigned({.ipAddresses = {settings.bindAddress}})) {
  TlsHttpPeer::Settings peer{settings.bindAddress, settings.port,
                             settings.presented.certificatePem.empty() ? _own : settings.presented};
  _peer = std::make_unique<TlsHttpPeer>(std::move(peer), [this](const PeerRequest& r, PeerExchange& x) { answer(r, x); });
}

std::string SpeedPointServer::url() const { return "https://" + _peer->address() + ":" + std::to_string(port()); }

void SpeedPointServer::setPace(std::size_t bytes, std::chrono::milliseconds pause) {
  std::lock_guard guard(_mutex);
  _pieceBytes = std::max<std::size_t>(bytes, 1);
  _pause = pause;
}

void SpeedPointServer::setSlowPause(std::chrono::milliseconds pause) {
  std::lock_guard guard(_mutex);
  _slowPause = pause;
}

void SpeedPointServer::queueFaults(std::vector<SpeedPointFault> faults) {
  std::lock_guard guard(_mutex);
  _queued.insert(_queued.end(), faults.begin(), faults.end());
}

void SpeedPointServer::setFault(SpeedPointFault fault) {
  std::lock_guard guard(_mutex);
  _fault = fault;
}

std::vector<std::string> SpeedPointServer::tokens() const {
  std::lock_guard guard(_mutex);
  return _tokens;
}

void SpeedPointServer::setHealthDelay(std::chrono::milliseconds delay) {
  std::lock_guard guard(_mutex);
  _healthDelay = delay;
}

void SpeedPointServer::setHealthStatus(int status) {
  std::lock_guard guard(_mutex);
  _healthStatus = status;
}

std::vector<std::string> SpeedPointServer::healthTokens() const {
  std::lock_guard guard(_mutex);
  return _healthTokens;
}

std::vector<std::int64_t> SpeedPointServer::requestedBytes() const {
  std::lock_guard guard(_mutex);
  return _bytes;
}

std::vector<std::string> SpeedPointServer::acceptEncodings() const {
  std::lock_guard guard(_mutex);
  return _encodings;
}

void SpeedPointServer::answer(const PeerRequest& request, PeerExchange& exchange) {
  const std::string auth = request.header("authorization");
  const std::string token = auth.rfind("Bearer ", 0) == 0 ? auth.substr(7) : "";
  if (request.method == "GET" && request.path == "/health") {
    std::chrono::milliseconds delay;
    int status;
    {
      std::lock_guard guard(_mutex);
      _healthTokens.push_back(token);
      delay = _healthDelay;
      status = token.empty() ? 401 : _healthStatus;
    }
    if (delay.count() > 0) pause(delay, exchange);
    exchange.write("HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Refused") +
                   "\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    exchange.close(false);
    return;
  }
  std::int64_t n = -1;
  const std::string bytesText = request.queryValue("bytes");
  std::from_chars(bytesText.data(), bytesText.data() + bytesText.size(), n);
  SpeedPointFault fault;
  std::size_t pieceBytes;
  std::chrono::milliseconds pace;
  std::chrono::milliseconds slow;
  {
    std::lock_guard guard(_mutex);
    _tokens.push_back(token);
    _bytes.push_back(n);
    _encodings.push_back(request.header("accept-encoding"));
    if (!_queued.empty()) {
      fault = _queued.front();
      _queued.pop_front();
    } else {
      fault = _fault;
    }
    pieceBytes = _pieceBytes;
    pace = _pause;
    slow = _slowPause;
  }
  if (request.method != "GET" || request.path != "/download" || n < 0 || token.empty()) {
    const int status = token.empty() ? 401 : 400;
    exchange.write("HTTP/1.1 " + std::to_string(status) + " Refused\r\nContent-Length: 0\r\n\r\n");
    return;
  }
  const std::size_t size = static_cast<std::size_t>(n);
  const std::size_t sent = fault == SpeedPointFault::moreBytes ? size + 4096 : size;
  const bool chunked = fault == SpeedPointFault::moreBytes;
  std::string head = std::string("HTTP/1.1 ") + (fault == SpeedPointFault::partialContent ? "206 Partial Content" : "200 OK") +
                     "\r\nContent-Type: application/octet-stream\r\nCache-Control: no-store\r\n";
  head += "Content-Length: " + std::to_string(fault == SpeedPointFault::wrongLength ? size + 1 : size) + "\r\n";
  if (chunked) head += "Transfer-Encoding: chunked\r\n";
  if (fault == SpeedPointFault::contentEncoding) head += "Content-Encoding: gzip\r\n";
  head += "\r\n";
  if (!exchange.write(head)) return;
  if (fault == SpeedPointFault::stall) {
    while (!exchange.stopping()) pause(std::chrono::milliseconds(50), exchange);
    return;
  }
  const std::string piece(pieceBytes, '\0');
  std::size_t done = 0;
  // A wrong length announces one byte more than it sends, then ends the connection.
  const std::size_t toSend = fault == SpeedPointFault::wrongLength ? size : sent;
  while (done < toSend) {
    if (fault == SpeedPointFault::cutDownload && done >= toSend / 4) {
      exchange.close(true);
      return;
    }
    const std::size_t k = std::min(pieceBytes, toSend - done);
    const bool ok = chunked ? exchange.write(hexSize(k) + "\r\n" + piece.substr(0, k) + "\r\n")
                            : exchange.write(std::string_view(piece.data(), k));
    if (!ok) return;
    done += k;
    if (done < toSend) pause(fault == SpeedPointFault::slowChunks ? slow : pace, exchange);
  }
  if (chunked) exchange.write("0\r\n\r\n");
  if (fault == SpeedPointFault::wrongLength) exchange.close(false);
}

}  // namespace korvel::testing::speed_point
