// The control channel's connect and disconnect against the real program in the world, as a
// person at a terminal drives them: the running service asked for again, a service whose
// protocol has no engine here asked for while the Draxo tunnel runs, and a connect that does
// not wait, whose progress `status` and `korvel_control --follow` show.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lib/json/reader.h"
#include "lib/text/ascii_case.h"
#include "testing/live/live_client.h"
#include "testing/live/tests/live_tunnel_test.h"
#include "testing/support/spawned_program.h"

namespace korvel::testing::live {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class ControlLiveTest : public LiveTunnelTest {
 protected:
  // A disconnect that answers true promptly, after which nothing of the tunnel is left in
  // the client namespace and nothing reaches the destination any more.
  void disconnectForReal(const std::string& when) {
    const auto began = Clock::now();
    const ControlAnswer off = client->disconnect();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began);
    ASSERT_TRUE(off.ok()) << when << ": " << off.output;
    EXPECT_EQ(off.data(), json::Json({{"disconnected", true}})) << off.output;
    EXPECT_LT(took, 10s) << when << ": the disconnect answered after " << took.count() << " ms";
    // It answered true: the tunnel is down now, not later.
    expectNothingOfTheTunnel(when + ", as the disconnect answered");
    EXPECT_EQ(client->state(), "disconnected") << when;
    expectTheDestinationOutOfReach(when);
  }
};

// The states that the lines of `korvel_control --follow` carried, in order.
std::vector<std::string> followedStates(const std::string& output) {
  std::vector<std::string> states;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const auto parsed = json::parse(line);
    if (!parsed || !parsed->is_object()) continue;
    const Reported reported = reportedIn(*parsed);
    if (!reported.state.empty()) states.push_back(reported.state);
  }
  return states;
}

TEST_F(ControlLiveTest, TheRunningServiceAskedForAgainKeepsItsTunnelAndOneDisconnectEndsIt) {
  connect();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(destinationFetched()) << "the tunnel carries traffic";

  const ControlAnswer again = client->connect();
  EXPECT_TRUE(again.ok()) << "the service already runs; asking for it again is no failure: " << again.output;
  EXPECT_EQ(textMember(again.data(), "state"), "connected") << again.output;
  EXPECT_EQ(textMember(again.data(), "service"), kLiveService) << again.output;
  EXPECT_EQ(client->state(), "connected");
  EXPECT_TRUE(destinationFetched()) << "the tunnel still carries traffic after the second connect";
  EXPECT_EQ(udpRoundTrip(w->network().client(), settings.destinationAddress, w->udpEchoPort(), "again"), "again");

  disconnectForReal("after two connects and one disconnect");
}

// A connect to another service moves the tunnel: the running one is stopped when the new
// one's start comes. When the new one cannot start, the app says why in the user's words and
// believes what is true: nothing runs, nothing of the tunnel is left, and a disconnect has
// nothing to end; the next connect brings the tunnel back.
TEST_F(ControlLiveTest, AServiceWithoutAnEngineHereMovesTheTunnelAndSaysWhyItCannotRun) {
  connect();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(destinationFetched()) << "the tunnel carries traffic";

  // 1003 offers Hysteria among its protocols; this system has no Hysteria engine.
  const ControlAnswer other =
      client->control({R"(connect {"service":"1003","protocol":"hysteria","wait":true})"});
  EXPECT_FALSE(other.ok()) << "a Hysteria tunnel came up where no Hysteria runs: " << other.output;
  ASSERT_FALSE(other.replies.empty()) << other.output;
  const auto error = other.replies.front().find("error");
  const std::string message =
      text::asciiLower(error == other.replies.front().end() ? std::string() : textMember(*error, "message"));
  EXPECT_NE(message.find("not available on this system"), std::string::npos)
      << "the failure says, in the user's words, that this protocol cannot run here: " << other.output;
  EXPECT_EQ(message.find("missing_binary"), std::string::npos) << "no internal code in the user's text";

  const json::Json status = client->control({"status"}).data();
  EXPECT_EQ(textMember(status, "state"), "failed") << status.dump();
  EXPECT_EQ(textMember(status, "protocol"), "hysteria") << status.dump();
  expectNothingOfTheTunnel("after the failed Hysteria connect");
  expectTheDestinationOutOfReach("after the failed Hysteria connect");
  const ControlAnswer off = client->disconnect();
  EXPECT_FALSE(off.ok()) << "nothing runs, so nothing is disconnected: " << off.output;
  EXPECT_NE(off.output.find("not_running"), std::string::npos) << off.output;

  connect();
  if (HasFatalFailure()) return;
  EXPECT_EQ(textMember(client->control({"status"}).data(), "protocol"), "korvel-draxo");
  EXPECT_TRUE(destinationFetched()) << "a connect after it carries traffic";
}

TEST_F(ControlLiveTest, AConnectThatDoesNotWaitShowsConnectingBeforeConnected) {
  std::unique_ptr<SpawnedProgram> follow = client->spawnControl({"--timeout", "60", "--follow"});
  ASSERT_TRUE(follow->started());
  // Subscribed: the first status arrives.
  ASSERT_TRUE(follow->waitForOutput(R"("state":"disconnected")", 30s)) << follow->output();

  const ControlAnswer started = client->control({std::string(R"(connect {"service":")") + kLiveService + R"("})"});
  ASSERT_TRUE(started.ok()) << started.output;
  EXPECT_EQ(textMember(started.data(), "state"), "connecting") << started.output;
  EXPECT_EQ(client->state(), "connecting") << "status right after a connect that did not wait";

  ASSERT_TRUE(follow->waitForOutput(R"("state":"connected")", 150s))
      << "no status event \"connected\" within 150 s:\n" << follow->output();
  const std::vector<std::string> states = followedStates(follow->output());
  const auto connecting = std::find(states.begin(), states.end(), "connecting");
  const auto connected = std::find(states.begin(), states.end(), "connected");
  EXPECT_TRUE(connecting != states.end() && connecting < connected)
      << "--follow shows \"connecting\" before \"connected\":\n" << follow->output();
  EXPECT_EQ(client->state(), "connected");
  EXPECT_TRUE(destinationFetched());
}

}  // namespace
}  // namespace korvel::testing::live
