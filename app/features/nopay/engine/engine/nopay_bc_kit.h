#pragma once

// NopayBcKit: what the live engine calls of its flow B/C kit (NopayBcLive, which builds on
// the engine): the flow B/C part of the home view, the second stage's resume and the
// disposal. NopayBcPorts: what the kit needs from outside the engine (the API's heartbeat and
// connect calls, the location catalogue, the app's foreground state, the speed probe) and the
// maker of the kit; the engine carries them as NopayLiveEngine::Parts::bc. An empty port
// falls back to the app's own service where its comment names one, else the kit's feature
// that needs it does nothing; without a maker the engine has no kit.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/models/enums/nopay_reply_words.h"
#include "app/features/nopay/models/enums/nopay_request_words.h"
#include "app/features/nopay/models/replies/nopay_connect.h"
#include "app/features/nopay/models/replies/nopay_trial_status.h"
#include "app/features/nopay/models/requests/nopay_connect_request.h"
#include "app/models/vpn_package_model.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class NopayLiveEngine;
struct NopayBcView;

class NopayBcKit {
 public:
  virtual ~NopayBcKit() = default;
  // The flow B/C view for the home view of that flow and first-stage minutes.
  virtual std::shared_ptr<const NopayBcView> homeView(NopayFlow flow, std::optional<std::int64_t> minutes) = 0;
  // True when the trial runs afterwards; never fails.
  virtual toolkit::async::Future<bool> resumeStage2() = 0;
  virtual void dispose() = 0;
};

struct NopayBcPorts {
  // Makes the engine's kit at its first use; empty: the engine has none.
  std::function<std::shared_ptr<NopayBcKit>(const std::shared_ptr<NopayLiveEngine>&)> make;
  // POST "/nopay/heartbeat"; empty: no pause is ever opened.
  std::function<toolkit::async::Future<TrialStatus>(NopayHeartbeatPhase, NopayPauseCause)> heartbeat;
  // The recording API client's connect; empty: the second stage cannot connect.
  std::function<toolkit::async::Future<NopayConnect>(NopayConnectRequest)> connect;
  // The location catalogue, none without data; empty: getFullPackageList.
  std::function<toolkit::async::Future<std::optional<std::vector<VpnCountry>>>()> catalogue;
  // True while the app's lifecycle state is unknown or resumed; empty: the toolkit binding's
  // lifecycle state.
  std::function<bool()> isForeground;
  // Mbit/s through the tunnel, none on a failure; empty: NopaySpeedProbe over the route
  // checks' HEAD probe, the feed and the clock.
  std::function<toolkit::async::Future<std::optional<std::int64_t>>()> measureSpeed;
};

}  // namespace korvel::app
