// Two connects that do not wait, sent one right after the other while a Draxo tunnel runs, as
// a person at a terminal types them: `korvel_control 'connect {"service":"1004"}'` and at
// once `korvel_control 'connect {"service":"1001"}'`. Each answers "connecting" at once
// (neither waits on the tunnel that the first one is moving), and the second service ends up
// connected and carrying traffic.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "testing/live/live_client.h"
#include "testing/live/live_support.h"
#include "testing/live/tests/live_tunnel_test.h"

namespace korvel::testing::live {
namespace {

using namespace std::chrono_literals;

// The test account's other Draxo service (the company one), on the same world node.
constexpr const char* kOtherService = "1004";
// How long an answer that needs no network may take, with the program's start-up work and a
// loaded machine around it (a read that rides a stopped tunnel takes 30 s).
constexpr auto kAtOnce = 5s;

class BackToBackConnectLiveTest : public LiveTunnelTest {
 protected:
  struct Timed {
    ControlAnswer answer;
    std::chrono::milliseconds took;
  };
  Timed connectWithoutWait(const std::string& service) const {
    const auto start = std::chrono::steady_clock::now();
    ControlAnswer answer = client->control({R"(connect {"service":")" + service + R"("})"});
    return {std::move(answer),
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)};
  }
};

TEST_F(BackToBackConnectLiveTest, TwoConnectsWithoutWaitAnswerAtOnceAndTheSecondServiceConnects) {
  connect();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(destinationFetched(15s)) << "the first tunnel carries traffic";

  const Timed first = connectWithoutWait(kOtherService);
  const Timed second = connectWithoutWait(kLiveService);
  ASSERT_TRUE(first.answer.ok()) << first.answer.output;
  ASSERT_TRUE(second.answer.ok()) << second.answer.output;
  EXPECT_EQ(textMember(first.answer.data(), "state"), "connecting") << first.answer.output;
  EXPECT_EQ(textMember(first.answer.data(), "service"), kOtherService) << first.answer.output;
  EXPECT_EQ(textMember(second.answer.data(), "state"), "connecting") << second.answer.output;
  EXPECT_EQ(textMember(second.answer.data(), "service"), kLiveService) << second.answer.output;
  EXPECT_LT(first.took, kAtOnce) << "the first connect's answer";
  EXPECT_LT(second.took, kAtOnce) << "the second connect's answer waited " << second.took.count() << " ms";

  // The newer intent wins: the second service connects and carries traffic.
  const auto settled = std::chrono::steady_clock::now() + 60s;
  json::Json status;
  while (std::chrono::steady_clock::now() < settled) {
    status = client->control({"status"}).data();
    if (textMember(status, "state") == "connected" && textMember(status, "service") == kLiveService) break;
    std::this_thread::sleep_for(250ms);
  }
  EXPECT_EQ(textMember(status, "state"), "connected") << status.dump();
  EXPECT_EQ(textMember(status, "service"), kLiveService) << status.dump();
  EXPECT_TRUE(destinationFetched(15s)) << "the second tunnel carries traffic";

  const ControlAnswer off = client->disconnect();
  ASSERT_TRUE(off.ok()) << off.output;
  expectNothingOfTheTunnel("after the disconnect");
}

}  // namespace
}  // namespace korvel::testing::live
