#pragma once

// TunnelSpeedTransport: the network side of one speed test against a leased point. Every
// connection goes to the grant's IPv4 address and port over TLS that trusts exactly the
// grant's certificate (no system roots, no host names), with the grant's bearer token. The
// connections are ordinary connections of the app, so the live tunnel carries them.
//
//   auto transport = std::make_shared<TunnelSpeedTransport>();
//   std::optional<std::int64_t> rttMs = co_await transport->ping(grant, 1500ms);   // none: lost
//   SpeedDownload d = co_await transport->download(grant, 5242880, 12s, [] { return tunnelUp(); });
//   transport->close();   // from anywhere: a running probe or download fails at once
//
// download fails with SpeedAbort ("cancelled", "vpn_down"), SpeedFailure ("invalid_download",
// "budget_exceeded"), a TimeoutException, or the HTTP client's errors; a failure after the
// deadline cut the download is not passed on (the download ends with what it counted). The
// time to the first byte and the first chunk are left out of the measured figures. ping
// never fails. A closed transport refuses new work. Runs on the app's event loop.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/services/speed_test/speed_grant.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"

namespace korvel::toolkit::http {
class SecurityContext;
}

namespace korvel::app {

// The test stops early: "cancelled" or "vpn_down".
class SpeedAbort : public std::runtime_error {
 public:
  explicit SpeedAbort(std::string reason) : std::runtime_error("speed test aborted: " + reason), _reason(std::move(reason)) {}
  const std::string& reason() const { return _reason; }

 private:
  std::string _reason;
};

// The download's answer was wrong ("invalid_download") or brought more than asked
// ("budget_exceeded").
class SpeedFailure : public std::runtime_error {
 public:
  explicit SpeedFailure(std::string code) : std::runtime_error("speed download failed: " + code), _code(std::move(code)) {}
  const std::string& code() const { return _code; }

 private:
  std::string _code;
};

// One download's figures.
struct SpeedDownload {
  std::int64_t totalBytes = 0;
  // The bytes after the first chunk, over the time from its arrival to the end.
  std::int64_t measuredBytes = 0;
  time::Duration measuredDuration{};
  // Cut at its deadline before every byte came.
  bool timeCapped = false;
};

// The transport's fixed bounds (the product's defaults).
struct SpeedTransportLimits {
  time::Duration connectTimeout = std::chrono::seconds(5);
  time::Duration idleTimeout = std::chrono::seconds(5);
  // The longest silence between two chunks of a download.
  time::Duration chunkGap = std::chrono::seconds(5);
};

namespace detail {
struct SpeedTransportState;
}

class TunnelSpeedTransport {
 public:
  explicit TunnelSpeedTransport(SpeedTransportLimits limits = {});
  virtual ~TunnelSpeedTransport();
  TunnelSpeedTransport(const TunnelSpeedTransport&) = delete;
  TunnelSpeedTransport& operator=(const TunnelSpeedTransport&) = delete;

  // GET /download?bytes=<bytes> within `deadline` from now; `alive` is asked at each chunk.
  virtual toolkit::async::Task<SpeedDownload> download(SpeedGrant grant, std::int64_t bytes, time::Duration deadline,
                                                       std::function<bool()> alive);
  // The time from sending GET /health to the first bytes of its "HTTP/1.1 200" answer, in
  // whole milliseconds, on a fresh TLS connection opened within `limit`; none on any failure.
  virtual toolkit::async::Task<std::optional<std::int64_t>> ping(SpeedGrant grant, time::Duration limit);
  // Stops the running download and probes; refuses new ones.
  virtual void close();
  bool closed() const;

  // A trust context that holds the grant's certificate and nothing else. Throws
  // toolkit::http::TlsException when the PEM text holds no certificate.
  static std::shared_ptr<toolkit::http::SecurityContext> _context(const SpeedGrant& grant);

 private:
  std::shared_ptr<detail::SpeedTransportState> _state;
};

}  // namespace korvel::app
