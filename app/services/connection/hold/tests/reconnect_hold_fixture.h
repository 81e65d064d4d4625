#pragma once

// A fixture for the reconnect hold on virtual time: the app loop, the fake runner (whose
// hold channel keeps the runner's 75 s / 150 s rule) and the hold configured on both, with
// name lookups the test answers.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/services/connection/hold/reconnect_hold.h"
#include "app/utils/testing/app_loop_test.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app::testing {

class ReconnectHoldTest : public AppLoopTest {
 protected:
  using Reply = korvel::testing::fakes::Reply;
  using IpAddress = toolkit::io::net::IpAddress;

  ReconnectHoldTest() {
    ReconnectHold::configure({.messenger = &runner.appMessenger(),
                              .executor = &executor,
                              .lookup = [this](std::string host) { return lookup(std::move(host)); }});
  }
  ~ReconnectHoldTest() override { ReconnectHold::configure({}); }

  // A name in `names` answers its addresses at once; "slow.test" never answers; any other
  // name answers no address.
  toolkit::async::Future<std::vector<IpAddress>> lookup(std::string host) {
    lookups.push_back(host);
    if (host == "slow.test") return never.future();
    auto it = names.find(host);
    return toolkit::async::makeReadyFuture(it == names.end() ? std::vector<IpAddress>{} : it->second);
  }

  // Arms with nodes only and answers the token (none when not armed).
  std::optional<int> arm(std::vector<std::string> nodes = {"198.51.100.7"}) {
    return await(ReconnectHold::arm({.engine = "wireguard", .nodes = std::move(nodes)}));
  }
  time::MonoTime now() const { return executor.now(); }
  void runLoop() { executor.runUntilIdle(); }

  korvel::testing::fakes::FakeRunner runner{executor};
  std::map<std::string, std::vector<IpAddress>> names;
  std::vector<std::string> lookups;
  toolkit::async::Completer<std::vector<IpAddress>> never{executor};
};

}  // namespace korvel::app::testing
