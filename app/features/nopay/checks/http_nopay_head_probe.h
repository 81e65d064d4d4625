#pragma once

// HttpNopayHeadProbe: the route checks' probes over the toolkit's HTTP client. Each probe
// makes its own client (no connection is reused, so every measurement includes connection
// and TLS set-up), asks for no compression, follows no redirect, and closes the client by
// force on every path.
//
//   HttpNopayHeadProbe probe;                               // public sites, system roots
//   NopayHeadOutcome o = co_await probe.head(url, 3s);     // ok only on the status the target is held to
//   std::string code = HttpNopayHeadProbe::errorCode(error);

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "app/features/nopay/checks/nopay_head_probe.h"
#include "lib/time/clock.h"
#include "platform/toolkit/http/curl_adapter_settings.h"

namespace korvel::app {

class HttpNopayHeadProbe final : public NopayHeadProbe {
 public:
  // `elapsed` answers the time the probe measures with; default: the current executor's
  // clock. `transport` are the settings of every probe's transport (roots, fixed name
  // resolutions); decompression is always off.
  explicit HttpNopayHeadProbe(std::function<time::Duration()> elapsed = {},
                              toolkit::http::CurlAdapterSettings transport = {});

  // Connect, send and answer each bounded by `timeout`, then the body drained within it.
  // ok when the status passes (nopayStatusAccepted); else the status's code, or the
  // failure's (errorCode).
  toolkit::async::Task<NopayHeadOutcome> head(std::string url, std::chrono::milliseconds timeout) override;
  // GET of `url`: bytes counted from the answer's head until the body ends, fails, or
  // `timeout` passes; bytes * 8 / seconds / 1e6, rounded half away from zero. None when the
  // head did not come or nothing was counted.
  toolkit::async::Task<std::optional<std::int64_t>> speed(std::string url, std::chrono::milliseconds timeout) override;

  // "timeout", "tls", "dns", "refused", "reset" or "other" for a failure of a probe.
  static std::string errorCode(const std::exception_ptr& error);

 private:
  time::Duration _now() const;

  std::function<time::Duration()> _elapsed;
  toolkit::http::CurlAdapterSettings _transport;
};

}  // namespace korvel::app
