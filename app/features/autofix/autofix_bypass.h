#pragma once

// AutofixBypass and AutofixBypassProxy: measuring and talking to the backend around the
// tunnel while the home screen holds the VPN off for a check.
//
//   std::optional<AutofixBypassFacts> around = co_await AutofixBypass::probe(6s);   // none here
//   std::optional<std::string> proxy = co_await AutofixBypassProxy::start();  // "user:secret@127.0.0.1:port"
//   co_await AutofixBypassProxy::stop();
//
// This platform cannot measure around a running or held tunnel, so probe always answers
// none. The proxy is asked of the runner on "app.korvelvpn/draxo" ("bypassProxyStart" with
// the hosts it may reach, 5 s; "bypassProxyStop", 3 s); a runner that does not serve it
// leaves the check without a proxy. Neither ever fails.

#include <optional>
#include <string>
#include <vector>

#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

// What a measurement around the tunnel found; no value is produced on this platform.
struct AutofixBypassFacts {
  bool internet = false;
};

class AutofixBypass {
 public:
  static toolkit::async::Future<std::optional<AutofixBypassFacts>> probe(time::Duration limit);
};

class AutofixBypassProxy {
 public:
  static constexpr time::Duration kStartBound = std::chrono::seconds(5);
  static constexpr time::Duration kStopBound = std::chrono::seconds(3);

  // The proxy address, or none (after one debug line when the runner failed or is silent).
  static toolkit::async::Future<std::optional<std::string>> start();
  // Completes; errors and a silent runner are ignored.
  static toolkit::async::Future<void> stop();
  // The hosts of every known API base address, then the exit trace hosts; no duplicates.
  static std::vector<std::string> allowedHosts();
};

}  // namespace korvel::app
