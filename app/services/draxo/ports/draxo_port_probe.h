#pragma once

// Which port of a Draxo node answers SSH. A probe opens a plain TCP connection, waits for the
// first bytes and closes without sending anything; the node answers SSH when its first
// bytes (up to 8, read as Latin-1) begin "SSH-".
//
//   bool ssh = co_await probeSshBannerOnce(executor, "203.0.113.7", 22, 900ms);
//   std::optional<std::string> port = co_await probeWorkingDraxoPort(address, serviceId);
//   DraxoPortPlans::setDraxoPortOverride(serviceId, port);     // none and "22" clear it
//
// probeWorkingDraxoPort: none for a test or local address (never probed) and for a
// port-22-only service; none when port 22 answers within 900 ms; otherwise every active
// fallback port at once, 1200 ms each: the first that answers, or "auto" when none does.
// The address must be a numeric IPv4 or IPv6 address; a host name is never resolved here
// and counts as no answer. Never fails; runs on the executor current at the call.

#include <cstdint>
#include <optional>
#include <string>

#include "lib/time/clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

struct DraxoPortProbeSettings {
  // The node's plain SSH port; a setting so that tests can point it at a loopback listener.
  std::uint16_t sshPort = 22;
  time::Duration sshPortBound = std::chrono::milliseconds(900);
  time::Duration fallbackBound = std::chrono::milliseconds(1200);
};

// One probe: true only when an SSH banner arrived within the bound (twice: once for the
// connect, once for the first bytes).
toolkit::async::Future<bool> probeSshBannerOnce(toolkit::async::Executor& executor, std::string host,
                                                std::uint16_t port, time::Duration bound);

// After trimming: empty, "127.0.0.1", "::1", "localhost", or beginning "198.51.100.",
// "203.0.113.", "192.0.2.", "10." or "192.168.".
bool isTestOrLocalDraxoAddress(std::string_view address);

toolkit::async::Future<std::optional<std::string>> probeWorkingDraxoPort(std::string serverAddress,
                                                                         std::string serviceId,
                                                                         DraxoPortProbeSettings settings = {});

}  // namespace korvel::app
