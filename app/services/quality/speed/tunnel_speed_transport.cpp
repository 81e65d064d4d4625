#include "app/services/quality/speed/tunnel_speed_transport.h"

#include <algorithm>
#include <set>
#include <utility>

#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/http/curl_adapter_settings.h"
#include "platform/toolkit/http/http_client.h"
#include "platform/toolkit/http/http_overrides.h"
#include "platform/toolkit/http/security_context.h"
#include "platform/toolkit/io/net/ip_address.h"
#include "platform/toolkit/io/net/tls_client_stream.h"

namespace korvel::app {

namespace http = toolkit::http;
namespace net = toolkit::io::net;
using toolkit::async::Future;
using toolkit::async::Task;

namespace detail {

struct SpeedTransportState {
  SpeedTransportLimits limits;
  toolkit::async::Executor* executor = nullptr;
  bool closed = false;
  std::optional<http::HttpClient> client;
  std::set<std::shared_ptr<net::TlsClientStream>> sockets;

  time::MonoTime now() const { return executor->clock().now(); }
  void closeClient() {
    if (client) client->close(true);
    client.reset();
  }
};

}  // namespace detail

namespace {

using StatePtr = std::shared_ptr<detail::SpeedTransportState>;

// The client's own bound lies this far past the asked size, so that bytes beyond it reach
// the download's count (and fail it as over budget) before the client stops the transfer.
constexpr std::size_t kOverrunSeen = 1024 * 1024;

// The measuring clock of a download: runs from the first chunk to the end (or the cut).
struct MeasureClock {
  std::optional<time::MonoTime> started;
  std::optional<time::Duration> stopped;

  void start(time::MonoTime now) {
    if (!started && !stopped) started = now;
  }
  void stop(time::MonoTime now) {
    if (started && !stopped) stopped = now - *started;
  }
  time::Duration reading(time::MonoTime now) const {
    if (stopped) return *stopped;
    return started ? now - *started : time::Duration{};
  }
};

Task<SpeedDownload> runDownload(StatePtr state, SpeedGrant grant, std::int64_t bytes, time::Duration deadline,
                                std::function<bool()> alive) {
  if (state->closed) throw SpeedAbort("cancelled");
  toolkit::async::Executor& executor = *state->executor;
  const time::MonoTime start = state->now();
  const time::MonoTime end = start + deadline;

  http::CurlAdapterSettings settings;
  settings.security = TunnelSpeedTransport::_context(grant);
  settings.idleConnectionTimeout = state->limits.idleTimeout;
  settings.decompress = false;
  state->client = http::HttpClient(http::BaseOptions{.connectTimeout = state->limits.connectTimeout},
                                   http::createHttpAdapter(executor, settings));
  const http::HttpClient client = *state->client;

  auto capped = std::make_shared<bool>(false);
  auto clock = std::make_shared<MeasureClock>();
  toolkit::async::Executor::TimerId timer = 0;
  std::int64_t total = 0;
  std::int64_t firstChunk = 0;
  bool gotChunk = false;
  std::exception_ptr failure;
  try {
    const time::Duration left = end - state->now();
    if (left <= time::Duration::zero()) throw toolkit::async::TimeoutException(deadline, "speed_limit");
    http::Options options{.headers = {{"authorization", "Bearer " + grant.token}, {"accept-encoding", "identity"}},
                          .connectTimeout = std::min(state->limits.connectTimeout, left),
                          .sendTimeout = left,
                          .receiveTimeout = left,
                          .followRedirects = false,
                          .maxResponseBytes = static_cast<std::size_t>(bytes) + kOverrunSeen};
    const std::string address = grant.url + "/download?bytes=" + std::to_string(bytes);
    Future<http::StreamedResponse> opened = toolkit::async::timeout(client.stream(address, options), left, executor);
    http::StreamedResponse answer = co_await opened;
    const std::optional<std::string> length = answer.headers.value("content-length");
    if (answer.statusCode != 200 || length != std::to_string(bytes) || answer.headers.contains("content-encoding")) {
      answer.body->cancel();
      throw SpeedFailure("invalid_download");
    }
    const time::Duration rest = end - state->now();
    const std::weak_ptr<detail::SpeedTransportState> weak = state;
    auto fire = [weak, capped, clock, body = answer.body] {
      *capped = true;
      if (auto s = weak.lock()) {
        clock->stop(s->now());
        s->closeClient();
      }
      body->cancel();
    };
    if (rest <= time::Duration::zero()) {
      fire();
    } else {
      timer = executor.postAfter(rest, fire);
    }
    while (!*capped) {
      Future<std::optional<std::string>> next = answer.body->next(state->limits.chunkGap);
      std::optional<std::string> chunk = co_await next;
      if (!chunk || *capped) break;
      if (alive && !alive()) throw SpeedAbort("vpn_down");
      total += static_cast<std::int64_t>(chunk->size());
      if (total > bytes) throw SpeedFailure("budget_exceeded");
      if (!gotChunk) {
        gotChunk = true;
        firstChunk = total;
        clock->start(state->now());
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (timer != 0) executor.cancel(timer);
  clock->stop(state->now());
  if (state->client && *state->client == client) state->closeClient();
  client.close(true);
  // A failure after the cut is the cut itself: the download ends with what it counted.
  if (failure && !*capped) std::rethrow_exception(failure);
  co_return SpeedDownload{.totalBytes = total,
                          .measuredBytes = gotChunk ? total - firstChunk : 0,
                          .measuredDuration = clock->reading(state->now()),
                          .timeCapped = *capped && total < bytes};
}

Task<std::optional<std::int64_t>> runPing(StatePtr state, SpeedGrant grant, time::Duration limit) {
  if (state->closed) co_return std::nullopt;
  toolkit::async::Executor& executor = *state->executor;
  std::shared_ptr<net::TlsClientStream> socket;
  std::optional<std::int64_t> result;
  try {
    const std::optional<net::IpAddress> ip = net::IpAddress::parse(grant.host);
    if (!ip) co_return std::nullopt;
    const time::MonoTime start = state->now();
    const std::shared_ptr<http::SecurityContext> trust = TunnelSpeedTransport::_context(grant);
    Future<std::shared_ptr<net::TlsClientStream>> connecting = net::TlsClientStream::connect(
        executor, net::SocketAddress{*ip, static_cast<std::uint16_t>(grant.port)}, trust->trustStore(), limit);
    socket = co_await connecting;
    if (state->closed) {
      socket->close();
      co_return std::nullopt;
    }
    state->sockets.insert(socket);
    const time::Duration left = limit - (state->now() - start);
    if (left >= std::chrono::microseconds(1)) {
      const time::MonoTime sent = state->now();
      const std::string request = "GET /health HTTP/1.1\r\nHost: " + grant.host + ":" + std::to_string(grant.port) +
                                  "\r\nAuthorization: Bearer " + grant.token + "\r\nConnection: close\r\n\r\n";
      if (socket->write(request)) {
        Future<std::string> first = socket->read(left);
        const std::string bytes = co_await first;
        const time::Duration rtt = state->now() - sent;
        const std::string head = bytes.substr(0, 12);
        if (head.rfind("HTTP/1.1 200", 0) == 0) {
          result = std::chrono::duration_cast<std::chrono::milliseconds>(rtt).count();
        }
      }
    }
  } catch (...) {
    result.reset();
  }
  if (socket) {
    state->sockets.erase(socket);
    socket->close();
  }
  co_return result;
}

}  // namespace

TunnelSpeedTransport::TunnelSpeedTransport(SpeedTransportLimits limits)
    : _state(std::make_shared<detail::SpeedTransportState>()) {
  _state->limits = limits;
  _state->executor = toolkit::async::Executor::current();
}

TunnelSpeedTransport::~TunnelSpeedTransport() { close(); }

Task<SpeedDownload> TunnelSpeedTransport::download(SpeedGrant grant, std::int64_t bytes, time::Duration deadline,
                                                   std::function<bool()> alive) {
  return runDownload(_state, std::move(grant), bytes, deadline, std::move(alive));
}

Task<std::optional<std::int64_t>> TunnelSpeedTransport::ping(SpeedGrant grant, time::Duration limit) {
  return runPing(_state, std::move(grant), limit);
}

void TunnelSpeedTransport::close() {
  _state->closed = true;
  _state->closeClient();
  const auto sockets = std::move(_state->sockets);
  _state->sockets.clear();
  for (const auto& socket : sockets) socket->close();
}

bool TunnelSpeedTransport::closed() const { return _state->closed; }

std::shared_ptr<http::SecurityContext> TunnelSpeedTransport::_context(const SpeedGrant& grant) {
  // No system roots: the grant's certificate is the only one trusted.
  auto context = std::make_shared<http::SecurityContext>(false);
  context->addTrustedCertificatesPem(grant.certificatePem);
  return context;
}

}  // namespace korvel::app
