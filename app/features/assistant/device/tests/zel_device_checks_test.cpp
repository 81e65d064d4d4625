// The device actions' bounded checks on virtual time: the confirmation poll's budget and
// per-read bound, the status reader, and the protocol switch's outcomes and 240 s budget with
// the home screen's handler standing in as a scripted function.

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "app/features/assistant/device/zel_device_actions.h"
#include "app/models/active_service.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app::testing {
namespace {

using namespace std::chrono_literals;
using async_bool = toolkit::async::Future<bool>;

// Supplies scripted status readers and measures how long a check takes on the virtual clock. That
// clock moves without real waiting, so the tests can demand exact durations instead of tolerances.
class ZelDeviceChecksTest : public AppLoopTest {
 protected:
  // A reader answering `status` at once until `hangFrom` has passed, then never.
  ZelStatusReader reader(ConnectionStatus status, time::Duration hangFrom = 24h) {
    // Taken when the reader is made, so hangFrom counts from just before the poll begins, not from
    // the first read.
    const time::MonoTime start = clock.now();
    return [this, status, hangFrom, start] {
      ++reads;
      // The future belongs to a completer that is kept but not completed. A deque leaves earlier
      // completers in place as more are added.
      if (clock.now() - start >= hangFrom) return hung.emplace_back(executor).future();
      return toolkit::async::makeReadyFuture(status);
    };
  }
  struct Timed {
    bool result;
    time::Duration took;
  };
  Timed confirm(ConnectionStatus expected, ZelStatusReader r, CurrencyTest current = nullptr) {
    const time::MonoTime start = clock.now();
    const bool result = await(confirmZelDeviceState(expected, std::move(current), std::move(r)).future());
    return {result, clock.now() - start};
  }

  toolkit::async::Executor::Scope scope{executor};
  int reads = 0;
  // Answers that never come (kept, so that they are not broken).
  std::deque<toolkit::async::Completer<ConnectionStatus>> hung;
};

TEST_F(ZelDeviceChecksTest, TheConfirmationPollKeepsItsBudgetAndEachReadsBound) {
  // The first read already matches, so the poll ends without any delay.
  const Timed seen = confirm(ConnectionStatus::connected, reader(ConnectionStatus::connected));
  EXPECT_TRUE(seen.result);
  EXPECT_EQ(seen.took, 0s);

  reads = 0;
  // The first check runs at 0 ms and 59 pauses of 250 ms follow, which gives 14750 ms and not the
  // full 15 s.
  const Timed connecting = confirm(ConnectionStatus::connected, reader(ConnectionStatus::connecting));
  EXPECT_FALSE(connecting.result) << "connecting for 15 s is a failure";
  EXPECT_EQ(connecting.took, 14750ms) << "60 checks, 250 ms apart";
  EXPECT_EQ(reads, 60);

  reads = 0;
  // Hanging from 0 s stops the very first read. It is given up after 3 s and not tried again,
  // hence the single read.
  const Timed hang = confirm(ConnectionStatus::connected, reader(ConnectionStatus::connecting, 0s));
  EXPECT_FALSE(hang.result);
  EXPECT_EQ(hang.took, 3s) << "a read that hangs ends the whole poll at its bound";
  EXPECT_EQ(reads, 1);

  // Reads at 0, 250 ms and so on are answered until the one at 14 s hangs. One second of the 15 s
  // budget is left, less than the 3 s bound, so the poll ends at 15 s.
  const Timed late = confirm(ConnectionStatus::connected, reader(ConnectionStatus::connecting, 14s),
                             nullptr);
  EXPECT_FALSE(late.result);
  EXPECT_EQ(late.took, 15s) << "after 14 s the read is bounded by the second left";

  bool current = true;
  // The test turns false at 1 s. The limit of 1250 ms allows one more interval, as the lapse is
  // noticed at the next check.
  executor.postAfter(1s, [&current] { current = false; });
  const Timed lapsed = confirm(ConnectionStatus::connected, reader(ConnectionStatus::connecting),
                               [&current] { return current; });
  EXPECT_FALSE(lapsed.result);
  EXPECT_LE(lapsed.took, 1250ms);
}

TEST_F(ZelDeviceChecksTest, TheStatusReaderNamesThreeStatesAndGivesUpAfterThreeSeconds) {
  // Two of the five states have no name and give an empty result, the same as a read that hangs or
  // fails.
  const std::vector<std::pair<ConnectionStatus, std::optional<std::string>>> cases = {
      {ConnectionStatus::connected, "connected"},
      {ConnectionStatus::connecting, "connecting"},
      {ConnectionStatus::disconnected, "disconnected"},
      {ConnectionStatus::disconnecting, std::nullopt},
      {ConnectionStatus::unknown, std::nullopt}};
  for (const auto& [status, name] : cases) {
    EXPECT_EQ(await(readZelVpnStatus(reader(status)).future()), name);
  }
  const time::MonoTime start = clock.now();
  EXPECT_FALSE(await(readZelVpnStatus(reader(ConnectionStatus::connected, 0s)).future()));
  EXPECT_EQ(clock.now() - start, 3s);
  // A reader whose future fails must give an empty result too; the exception must not reach the
  // caller.
  ZelStatusReader failing = [] {
    return toolkit::async::makeFailedFuture<ConnectionStatus>(std::make_exception_ptr(std::runtime_error("probe")));
  };
  EXPECT_FALSE(await(readZelVpnStatus(failing).future()));
}

// ---- the protocol switch

class ZelProtocolRunTest : public ZelDeviceChecksTest {
 protected:
  static ActiveServicePtr service(const std::string& id) {
    return ActiveService::fromJson(json::Json{{"id", id}, {"protocol_id", "wireguard"}});
  }
  // Inputs over two listed services; the switch hands over once each and answers true.
  ZelSetProtocolInputs inputs(json::Json parameters) {
    ZelSetProtocolInputs in;
    // The lambdas capture the fixture and read its fields when called. A test can therefore change
    // a field after inputs() has returned and the run will still see it.
    in.fallbackServiceId = [this] { return fallback; };
    // pptp is refused whatever the field says, which gives the table a protocol that the service
    // cannot take.
    in.available = [this](const ActiveService&, VPNProtocolType p) { return p != VPNProtocolType::pptp && available; };
    in.isCurrent = [this] { return current; };
    in.loadServices = [this] {
      if (servicesHang) return hungServices.emplace_back(executor).future();
      return toolkit::async::makeReadyFuture(std::optional<ActiveServiceList>(ActiveServiceList{service("s1"), service("s2")}));
    };
    in.parameters = std::move(parameters);
    in.readStatus = [this](CurrencyTest) { return toolkit::async::makeReadyFuture(tunnel); };
    in.switchProtocol = [this](ZelProtocolSwitch request) -> async_bool {
      // Recorded before the outcome is known, so the list shows that the switch was asked for even
      // when it then refuses or hangs.
      switched.push_back(request.service->id());
      // handOvers sets how often both callbacks are passed on; 2 plays a home screen that hands
      // over ownership twice.
      for (int i = 0; i < handOvers; ++i) {
        request.onOwnershipCaptured([this] { return owned; });
        request.onPendingCancellationCaptured([this] { ++cancels; });
      }
      if (switchHangs) return hungSwitches.emplace_back(executor).future();
      return toolkit::async::makeReadyFuture(switchAnswer);
    };
    return in;
  }
  std::optional<ZelProtocolFailure> run(ZelSetProtocolInputs in) {
    // The limit of 1 h lies far beyond the run's own 240 s, so the run's budget is what ends it.
    return settle(runZelSetProtocol(std::move(in)).future(), 1h).value();
  }

 public:
  // Public because the table's lambdas reach these fields through a reference to the fixture
  // class, while TEST_F bodies belong to a class derived from it; protected access would not
  // compile there.
  std::deque<toolkit::async::Completer<std::optional<ActiveServiceList>>> hungServices;
  std::deque<toolkit::async::Completer<bool>> hungSwitches;
  std::optional<std::string> fallback = "s2";
  bool available = true;
  bool current = true;
  bool servicesHang = false;
  ConnectionStatus tunnel = ConnectionStatus::connected;
  std::vector<std::string> switched;
  int handOvers = 1;
  bool owned = true;
  int cancels = 0;
  bool switchHangs = false;
  bool switchAnswer = true;
};

TEST_F(ZelProtocolRunTest, EachWayOutHasItsOutcome) {
  using F = ZelProtocolFailure;
  // change adjusts the fixture or the inputs just before the run, and null leaves them alone.
  // switched lists the services handed to the home screen, so an empty list means that the run
  // must end before the switch.
  struct Case {
    std::string name;
    json::Json parameters;
    std::function<void(ZelProtocolRunTest&, ZelSetProtocolInputs&)> change;
    std::optional<F> outcome;
    std::vector<std::string> switched;
  };
  const json::Json wg{{"protocol", "wireguard"}};
  // The id " s1 " must find s1 despite its spaces, and a blank protocol counts as unknown. An id
  // that is not listed, s9, must fail instead of falling back to s2.
  const std::vector<Case> cases = {
      {"the named service, connected", {{"protocol", "wireguard"}, {"service_id", " s1 "}}, nullptr, std::nullopt, {"s1"}},
      {"the fallback service", wg, nullptr, std::nullopt, {"s2"}},
      {"no protocol", {{"protocol", "  "}}, nullptr, F::unknownProtocol, {}},
      {"no service at all", wg, [](ZelProtocolRunTest& t, ZelSetProtocolInputs&) { t.fallback.reset(); }, F::noService, {}},
      {"a service not listed", {{"protocol", "wireguard"}, {"service_id", "s9"}}, nullptr, F::noService, {}},
      {"a protocol the service cannot take", {{"protocol", "pptp"}}, nullptr, F::unavailable, {}},
      {"no home screen", wg, [](ZelProtocolRunTest&, ZelSetProtocolInputs& in) { in.switchProtocol = nullptr; }, F::failed, {}},
      {"the home screen refuses", wg, [](ZelProtocolRunTest& t, ZelSetProtocolInputs&) { t.switchAnswer = false; },
       F::failed, {"s2"}},
      {"the ownership handed over twice", wg, [](ZelProtocolRunTest& t, ZelSetProtocolInputs&) { t.handOvers = 2; },
       F::failed, {"s2"}},
      {"the page lost the switch", wg, [](ZelProtocolRunTest& t, ZelSetProtocolInputs&) { t.owned = false; }, F::failed,
       {"s2"}},
      {"never connected", wg, [](ZelProtocolRunTest& t, ZelSetProtocolInputs&) { t.tunnel = ConnectionStatus::connecting; },
       F::failed, {"s2"}},
      {"the action moved on", wg, [](ZelProtocolRunTest& t, ZelSetProtocolInputs&) { t.current = false; }, F::failed, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one fixture, so the fields that a case may change go back to their defaults
    // first; otherwise one case would leak into the next.
    fallback = "s2";
    available = true;
    current = true;
    tunnel = ConnectionStatus::connected;
    switched.clear();
    handOvers = 1;
    owned = true;
    cancels = 0;
    switchAnswer = true;
    ZelSetProtocolInputs in = inputs(c.parameters);
    if (c.change) c.change(*this, in);
    EXPECT_EQ(run(std::move(in)), c.outcome);
    EXPECT_EQ(switched, c.switched);
    if (!c.switched.empty()) {
      // This holds for success and failure alike, and also when the cancellation was handed over
      // twice.
      EXPECT_EQ(cancels, 1) << "what the switch left pending is cancelled once";
    }
  }
}

TEST_F(ZelProtocolRunTest, TheRunEndsWithinItsTwoHundredFortySeconds) {
  // One pass stalls the loading of services, the other lets them come at once and stalls the
  // switch. Both must end as failed at exactly 240 s, whichever step hangs.
  for (const bool servicesStall : {true, false}) {
    SCOPED_TRACE(servicesStall ? "the services never come" : "the switch never answers");
    servicesHang = servicesStall;
    switchHangs = !servicesStall;
    const time::MonoTime start = clock.now();
    EXPECT_EQ(run(inputs({{"protocol", "wireguard"}})), std::optional<ZelProtocolFailure>(ZelProtocolFailure::failed));
    EXPECT_EQ(clock.now() - start, 240s);
  }
}

}  // namespace
}  // namespace korvel::app::testing
