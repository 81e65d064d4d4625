// A live Draxo tunnel moved from one service of the test account to another, as a person at
// a terminal does it: `korvel_control 'connect {"service":...}'` while the first service's
// tunnel carries traffic. The connect answers with the second service connected, the status
// says so, traffic flows through the new tunnel, the statuses of the switch never say the
// tunnel is down, the first tunnel was stopped before the second started, and nothing of the
// first is left beside the second. (A connect from the control channel moves the tunnel
// without a switch hold; the home screen's and the assistant's switches take one.)

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lib/json/reader.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/draxo_enrollment_backend.h"
#include "testing/live/live_client.h"
#include "testing/live/live_support.h"
#include "testing/live/tests/live_tunnel_test.h"

namespace korvel::testing::live {
namespace {

using namespace std::chrono_literals;

// The test account's other Draxo service (the company one): its profile sends the device to
// the same world node as the first service's does.
constexpr const char* kOtherService = "1004";

// A namespace's state without its IPv6 link-local addresses and their local routes, which a
// new adapter of the same name gets afresh.
NetworkState withoutLinkLocal(NetworkState state) {
  const auto linkLocal = [](const std::string& line) {
    return line.find("fe80::") != std::string::npos && line.find("fe80::/64") == std::string::npos;
  };
  std::erase_if(state.addresses, linkLocal);
  std::erase_if(state.routes, linkLocal);
  return state;
}

class ServiceSwitchLiveTest : public LiveTunnelTest {
 protected:
  // The service the program will bring back after a restart, as its preferences keep it.
  std::string desiredService() const {
    std::ifstream in(client->folder() / "config" / "KorvelVPN" / "preferences.json", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const auto parsed = json::parse(text.str());
    return parsed && parsed->is_object() ? textMember(*parsed, "setting.vpn.desired.service_id") : std::string();
  }

  ControlAnswer connectTo(const std::string& service) const {
    return client->control({R"(connect {"service":")" + service + R"(","wait":true})"});
  }

  // Traffic through the tunnel: a page by address and by name (the name resolved through
  // the tunnel's resolver) and a datagram's echo.
  void expectTrafficFlows(const std::string& when) {
    EXPECT_TRUE(destinationFetched(15s)) << when << ": no page by address";
    const auto page = client->curl({"--max-time", "20", url(true, "/whoami")}, 30s);
    EXPECT_TRUE(page.ok()) << when << ": " << page.output;
    EXPECT_EQ(page.output, settings.providerDestinationAddress + "\n") << when << ": the destination sees the node";
    EXPECT_EQ(udpRoundTrip(w->network().client(), settings.destinationAddress, w->udpEchoPort(), "switch"), "switch")
        << when;
  }
};

TEST_F(ServiceSwitchLiveTest, ALiveDraxoTunnelMovesToAnotherServiceAndCarriesTrafficAfterIt) {
  connect();
  if (HasFatalFailure()) return;
  expectTrafficFlows("on the first service");
  const NetworkState firstTunnel = networkStateOf(w->network().client());
  ASSERT_NE(firstTunnel, baseline) << "the first tunnel has an adapter and routes";
  ASSERT_TRUE(w->backend().draxoEnrollment().enrolledKeys(kOtherService).empty());

  EventFollower follower(client->controlSocket());
  // The follower's first event is the status before the switch.
  const auto subscribed = std::chrono::steady_clock::now() + 10s;
  while (follower.events().empty() && std::chrono::steady_clock::now() < subscribed) std::this_thread::sleep_for(100ms);
  const std::size_t logBefore = client->runOutput().size();

  const ControlAnswer moved = connectTo(kOtherService);
  ASSERT_TRUE(moved.ok()) << moved.output;
  EXPECT_EQ(textMember(moved.data(), "state"), "connected") << moved.output;
  EXPECT_EQ(textMember(moved.data(), "service"), kOtherService) << moved.output;
  EXPECT_EQ(textMember(moved.data(), "protocol"), "korvel-draxo") << moved.output;
  const json::Json status = client->control({"status"}).data();
  EXPECT_EQ(textMember(status, "state"), "connected") << status.dump();
  EXPECT_EQ(textMember(status, "service"), kOtherService) << status.dump();

  expectTrafficFlows("after the switch");
  EXPECT_FALSE(w->backend().draxoEnrollment().enrolledKeys(kOtherService).empty())
      << "the new tunnel runs on a profile of the other service";

  // What a restart brings back is the second service (the first one's stop, which the home
  // screen also sees, is the switch's and not the user's).
  const auto remembered = std::chrono::steady_clock::now() + 5s;
  while (desiredService() != kOtherService && std::chrono::steady_clock::now() < remembered) {
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_EQ(desiredService(), kOtherService);

  // One tunnel at a time: the first was stopped, then the second started, and the second
  // has the first's place (the same adapter and routes, nothing of the first beside them).
  const std::string log = client->runOutput().substr(logBefore);
  const std::size_t moving = log.find(std::string("moving the tunnel of ") + kLiveService);
  EXPECT_NE(moving, std::string::npos) << "the connect did not move the running tunnel:\n" << log;
  const std::size_t stopped = log.find("disconnect: done stopped=true", moving == std::string::npos ? 0 : moving);
  EXPECT_NE(stopped, std::string::npos) << "the first tunnel's stop did not confirm:\n" << log;
  EXPECT_NE(log.find("korvelDraxo result=started", stopped == std::string::npos ? 0 : stopped), std::string::npos)
      << "the second tunnel did not start after the first one's stop:\n" << log;
  EXPECT_EQ(withoutLinkLocal(networkStateOf(w->network().client())), withoutLinkLocal(firstTunnel))
      << "the second tunnel beside what the first left";

  // What the status events said during the switch: the first service connected, then the
  // second connecting and connected; never down, never failed.
  std::vector<std::string> said;
  const auto settled = std::chrono::steady_clock::now() + 10s;
  for (;;) {
    said.clear();
    bool last = false;
    for (const json::Json& event : follower.events()) {
      const Reported r = reportedIn(event);
      if (r.state.empty()) continue;
      const auto data = event.find("data");
      const std::string service = data != event.end() ? textMember(*data, "service") : std::string();
      said.push_back(r.state + " " + service);
      last = r.state == "connected" && service == kOtherService;
    }
    if (last || std::chrono::steady_clock::now() > settled) break;
    std::this_thread::sleep_for(200ms);
  }
  const auto listed = [&said] {
    std::string text;
    for (const std::string& s : said) text += s + "\n";
    return text;
  };
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.front(), std::string("connected ") + kLiveService) << listed();
  EXPECT_EQ(said.back(), std::string("connected ") + kOtherService) << listed();
  for (const std::string& s : said) {
    EXPECT_TRUE(s == std::string("connected ") + kLiveService || s == std::string("connecting ") + kOtherService ||
                s == std::string("connected ") + kOtherService)
        << "a status of the switch: " << s << "\n" << listed();
  }

  const ControlAnswer off = client->disconnect();
  ASSERT_TRUE(off.ok()) << off.output;
  expectNothingOfTheTunnel("after the second service's disconnect");
  expectTheDestinationOutOfReach("after the second service's disconnect");
}

}  // namespace
}  // namespace korvel::testing::live
