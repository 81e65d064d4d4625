#pragma once

// Builds the carriers of a tunnel start: the carrier plan of the profile's endpoints and its
// port check, then the pool of the start's kind: the protocol 1 pool alone, the race of
// protocol 2 against protocol 1 (the tunnel runs on the winner, with the reason recorded
// when that is protocol 1), or the hybrid pool over both, with its queue guard, flow
// classifier and, when bulk learning is on, the mode and session of the per-network policy.
//
//   CarrierStart start{.rt = &rt, .tunnelCtx = tunnelCtx, .profile = profile, .configs = configs,
//                      .features = granted, .kind = chooseCarrierKind(granted, mode, force)};
//   auto carriers = co_await buildCarriers(start);
//   if (!carriers) { cancelTunnel(); return carriers.error(); }

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "native/draxo/sshcarrier/carriers/carrier_kind.h"
#include "native/draxo/sshcarrier/carriers/tunnel_carriers.h"
#include "native/draxo/core/profile/profile.h"
#include "native/draxo/sshcarrier/settings/ssh_config.h"
#include "native/draxo/sshcarrier/p1pool/p1_pool.h"
#include "native/draxo/pools/plan/path_facts.h"
#include "native/draxo/pools/health/tcp_sample.h"
#include "native/draxo/stages/connect/connect_stages.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace korvel::core::carriers {

// The stagger of the endpoint race of slot 0, and the protocol-1 pool's start-up limit.
inline constexpr time::Duration kEndpointStagger = std::chrono::milliseconds(250);
inline constexpr time::Duration kDraxo1StartupLimit = std::chrono::seconds(30);

struct CarrierStart {
  runtime::Runtime* rt = nullptr;
  // The life of the tunnel: every dial and carrier of the start ends with it.
  runtime::CancelToken tunnelCtx;
  std::shared_ptr<const draxo::Profile> profile;
  // Base endpoint first; each carries the start's carrier dial and pipelining flag.
  std::vector<draxo::SSHConfig> configs;
  FeatureSet features;
  StartKind kind = StartKind::draxo1;
  // What the machine's network offers (IPv6, IPv4, its identity), so that the plan keeps
  // alternate addresses and finds its family health; none reads them now.
  std::optional<pools::pathFacts> path;
  // The clock of the plan's family health; none is the system clock.
  time::Clock* clock = nullptr;
  time::Duration startupLimit = kDraxo1StartupLimit;
  pools::PoolTiming timing;
  // Reads the kernel's TCP statistics of a carrier socket for the pool's health pass.
  pools::TCPSampler tcpSampler = pools::kernelTCPSample;
  // The start's connect stages, which the plan carries for protocol 2 and the race to stamp;
  // may be none.
  std::shared_ptr<stages::ConnectStages> stages;
  // A hybrid start learns its mode per network (bulkLearning of the grant and options).
  bool bulkLearn = false;
};

// The carriers, or the port check's terminal error, or the pool's failure unchanged.
asio::awaitable<runtime::Result<std::shared_ptr<tunnelCarriers>>> buildCarriers(CarrierStart start);

// The reason recorded when protocol 2 is granted but the diagnostic mode keeps it off.
inline constexpr const char* kDraxo2SwitchedOff = "DRAXO/2 switched off in diagnostics";

}  // namespace korvel::core::carriers
