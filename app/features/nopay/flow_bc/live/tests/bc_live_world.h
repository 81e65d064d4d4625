#pragma once

// The flow B/C kit on the live engine of the engine's tests: the controller, feed, checks,
// key provider and tunnel starter are the real ones; the API's start, status, extend,
// heartbeat, connect and confirm, the picker, the native side, the catalogue and the speed
// probe are scripted, each recording what it was asked. Virtual time throughout.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/features/nopay/engine/engine/tests/running_engine_world.h"
#include "app/features/nopay/flow_bc/live/nopay_bc_live.h"

namespace korvel::app::bc_testing {

namespace async = toolkit::async;
using namespace std::chrono_literals;

struct Beat {
  NopayHeartbeatPhase phase;
  NopayPauseCause cause;
};

class BcLiveTest : public engine_testing::RunningEngineTest {
 protected:
  BcLiveTest() {
    NopayLiveEngine::Parts parts = engine->parts();
    parts.bc = NopayBcPorts{
        .make = &NopayBcLive::create,
        .heartbeat =
            [this](NopayHeartbeatPhase phase, NopayPauseCause cause) {
              beats.push_back({phase, cause});
              return heartbeats.next();
            },
        .connect =
            [this](NopayConnectRequest request) {
              connects.push_back(request);
              return connectAnswers.next();
            },
        .catalogue =
            [this] {
              ++catalogueAsks;
              return catalogue.next();
            },
        .isForeground = [this] { return foreground; },
        .measureSpeed =
            [this] {
              speedAsks.push_back(executor.now());
              return speeds.next();
            }};
    engine->dispose();
    engine = NopayLiveEngine::create(std::move(parts));
    kit = NopayBcLive::of(engine);
  }

  // A start reply of `flow` for trial `trialId`, with two single exits and, when asked, a
  // pair entry.
  NopayStart replyFor(NopayFlow flow, std::int64_t trialId = 42, bool pairs = false) {
    NopayStart s = startAnswer(trialId);
    // Another secret of the issued form for each trial.
    s.trialSecret = engine_testing::kIssuedSecret.substr(0, 41) + std::to_string(100 + trialId % 100).substr(1);
    s.flow = flow;
    s.minutes = 7;
    s.country = NopayCountryRef{.code = "RU", .name = "Russia", .basis = "ip"};
    s.singles = {single("c-de", "DE", "Germany", true), single("c-fi", "FI", "Finland", std::nullopt)};
    s.pairAvailable = pairs;
    auto entry = std::make_shared<EntryCandidate>();
    entry->cid = "e-ru";
    entry->country = "RU";
    entry->countryName = "Russia";
    entry->cityName = "Moscow";
    entry->exits = {ExitOption{.xid = "x2", .rank = 2, .country = "NL", .countryName = "Netherlands"},
                    ExitOption{.xid = "x1", .rank = 1, .country = "SE", .countryName = "Sweden"}};
    s.entries = {entry};
    return s;
  }
  static std::shared_ptr<const Candidate> single(std::string cid, std::string country, std::string name,
                                                  std::optional<bool> ruOpen) {
    auto c = std::make_shared<Candidate>();
    c->cid = std::move(cid);
    c->country = std::move(country);
    c->countryName = std::move(name);
    c->ruOpen = ruOpen;
    return c;
  }

  // The API answers the start with `reply` and, as the recording client does, shows it to
  // the feed on the way.
  void answerStartWith(NopayStart reply) {
    api->starts.queue.push_back([this, reply] {
      feed->onStart(reply);
      return async::makeReadyFuture(reply);
    });
  }

  // A trial of `flow` running on a single route.
  void runTrialIn(NopayFlow flow, std::int64_t trialId = 42) {
    native->state.connected = true;
    NopayStart reply = replyFor(flow, trialId);
    answerStartWith(reply);
    NopayPickResult result = won();
    result.confirm->status = status(NopayTrialState::active, trialId);
    picker->results.value(result);
    const NopayStartResult started = await(engine->start("att-" + std::to_string(trialId), false));
    ASSERT_EQ(started.kind, NopayStartResultKind::connected) << nameOf(started.kind);
    api->statuses.always(status(NopayTrialState::active, trialId));
    ASSERT_EQ(controller->state().phase, NopayPhase::active);
  }

  // The running trial's end as the server tells it, its bonus still to be taken.
  void endWithBonusOpen(std::int64_t trialId = 42) {
    TrialStatus s = ended(NopayEndReason::expired, trialId);
    s.bonusAvailable = true;
    s.exit = std::make_shared<const NopayRouteNode>(NopayRouteNode{.cid = "c-de", .country = "DE", .rank = 1});
    s.directCountry = "RU";
    api->statuses.always(s);
    controller->_apply(s);
    ASSERT_EQ(controller->state().phase, NopayPhase::ended);
    ASSERT_TRUE(controller->bonusWindowOpen());
  }

  std::shared_ptr<const NopayBcView> bcView() { return engine->view().bcView; }

  // The engine made again over another tunnel starter (and so a new kit).
  void useStarter(std::shared_ptr<NopayTunnelStarter> other) {
    NopayLiveEngine::Parts parts = engine->parts();
    parts.starter = std::move(other);
    engine->dispose();
    engine = NopayLiveEngine::create(std::move(parts));
    kit = NopayBcLive::of(engine);
  }

  std::shared_ptr<NopayBcLive> kit;
  std::vector<Beat> beats;
  testing::Script<TrialStatus> heartbeats;
  std::vector<NopayConnectRequest> connects;
  testing::Script<NopayConnect> connectAnswers;
  int catalogueAsks = 0;
  testing::Script<std::optional<std::vector<VpnCountry>>> catalogue;
  bool foreground = true;
  std::vector<time::MonoTime> speedAsks;
  testing::Script<std::optional<std::int64_t>> speeds;
};

}  // namespace korvel::app::bc_testing
