#include "app/services/protocols/draxo_vpn_protocol.h"

#include <gtest/gtest.h>

#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/channels/method_channel.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace channels = toolkit::channels;

class DraxoNativeCheckTest : public testing::AppLoopTest {
 protected:
  DraxoNativeCheckTest() {
    auto pair = channels::BinaryMessenger::linkedPair(executor);
    runner = std::move(pair.first);
    app = std::move(pair.second);
    DraxoVPNProtocol::configure({app.get(), &clock});
  }
  ~DraxoNativeCheckTest() override { DraxoVPNProtocol::configure({}); }

  // The runner answers "capabilities" with `answer`.
  void answerWith(channels::MethodOutcome answer) {
    channel = std::make_unique<channels::MethodChannel>(DraxoVPNProtocol::kChannel, *runner);
    channel->setMethodCallHandler([answer](channels::MethodCall call, channels::MethodResult result) {
      if (call.method != "capabilities") return result.notImplemented();
      switch (answer.kind()) {
        case channels::MethodOutcome::Kind::success:
          return result.success(answer.value());
        case channels::MethodOutcome::Kind::error:
          return result.error(answer.errorCode());
        default:
          return result.notImplemented();
      }
    });
  }
  bool check() { return await(DraxoVPNProtocol::nativeAvailable()); }

  std::unique_ptr<channels::BinaryMessenger> runner;
  std::unique_ptr<channels::BinaryMessenger> app;
  std::unique_ptr<channels::MethodChannel> channel;
};

channels::MethodOutcome caps(channels::EncodableMap map) { return channels::MethodOutcome::success(std::move(map)); }

struct CapabilityCase {
  std::string name;
  channels::MethodOutcome answer;
  bool available;
  bool missingAfter;
  bool missingAfter20s;
  friend void PrintTo(const CapabilityCase& c, std::ostream* os) { *os << c.name; }
};

class DraxoCapabilityTest : public DraxoNativeCheckTest, public ::testing::WithParamInterface<CapabilityCase> {};

TEST_P(DraxoCapabilityTest, AnswersAndMarksTheEngine) {
  const CapabilityCase& c = GetParam();
  answerWith(c.answer);
  EXPECT_EQ(check(), c.available);
  EXPECT_EQ(DraxoVPNProtocol::nativeMissing(), c.missingAfter);
  executor.advance(20s);
  EXPECT_EQ(DraxoVPNProtocol::nativeMissing(), c.missingAfter20s);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DraxoCapabilityTest,
    ::testing::Values(
        CapabilityCase{"Complete", caps({{"wire_major", 1}, {"packet_adapter", true}, {"abi_available", true}}), true,
                       false, false},
        CapabilityCase{"AbiAbsent", caps({{"wire_major", std::int64_t{1}}, {"packet_adapter", true}}), true, false,
                       false},
        CapabilityCase{"AbiMissing", caps({{"wire_major", 1}, {"packet_adapter", true}, {"abi_available", false}}),
                       false, true, true},
        CapabilityCase{"OtherWire", caps({{"wire_major", 2}, {"packet_adapter", true}}), false, true, false},
        CapabilityCase{"NoPacketAdapter", caps({{"wire_major", 1}}), false, true, false},
        CapabilityCase{"NotAMap", channels::MethodOutcome::success("yes"), false, true, false},
        CapabilityCase{"ErrorAnswer", channels::MethodOutcome::error("BUSY"), false, false, false},
        CapabilityCase{"MethodNotServed", channels::MethodOutcome::notImplemented(), false, true, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(DraxoNativeCheckTest, NoHandlerMarksTheEngineForGood) {
  EXPECT_FALSE(check());
  executor.advance(1h);
  EXPECT_TRUE(DraxoVPNProtocol::nativeMissing());
}

TEST_F(DraxoNativeCheckTest, OnlyTheFirstUnfitAnswerLapses) {
  answerWith(caps({{"wire_major", 2}}));
  EXPECT_FALSE(check());
  executor.advance(20s);
  EXPECT_FALSE(DraxoVPNProtocol::nativeMissing());
  EXPECT_FALSE(check());
  executor.advance(1h);
  EXPECT_TRUE(DraxoVPNProtocol::nativeMissing()) << "the second mark has no expiry";

  answerWith(caps({{"wire_major", 1}, {"packet_adapter", true}}));
  EXPECT_TRUE(check());
  EXPECT_FALSE(DraxoVPNProtocol::nativeMissing()) << "a fit answer clears the mark";
}

TEST_F(DraxoNativeCheckTest, AFailureWhileTheFirstMarkHoldsDoesNotProlongIt) {
  answerWith(caps({{"wire_major", 2}}));
  EXPECT_FALSE(check());
  executor.advance(15s);
  EXPECT_FALSE(check());
  EXPECT_TRUE(DraxoVPNProtocol::nativeMissing());
  executor.advance(5s);
  EXPECT_FALSE(DraxoVPNProtocol::nativeMissing()) << "the mark lapses 20 s after it was first set";
}

TEST_F(DraxoNativeCheckTest, AFitAnswerStartsTheCountAfresh) {
  answerWith(caps({{"wire_major", 2}}));
  EXPECT_FALSE(check());
  executor.advance(20s);
  answerWith(caps({{"wire_major", 1}, {"packet_adapter", true}}));
  EXPECT_TRUE(check());
  answerWith(caps({{"wire_major", 2}}));
  EXPECT_FALSE(check());
  executor.advance(20s);
  EXPECT_FALSE(DraxoVPNProtocol::nativeMissing()) << "after a fit answer a failure is again the first";
}

TEST_F(DraxoNativeCheckTest, WithoutAMessengerAnswersFalse) {
  DraxoVPNProtocol::configure({});
  EXPECT_FALSE(check());
  EXPECT_FALSE(DraxoVPNProtocol::nativeMissing());
}

TEST(DraxoServerClockTest, AFreshAnswersDateIsTheServerClockHint) {
  time::VirtualClock clock;
  struct Case {
    const char* name;
    std::string date;
    std::optional<std::string> age;
    bool observed;
  };
  const Case cases[] = {
      {"fresh", "Sun, 06 Nov 1994 08:49:37 GMT", std::nullopt, true},
      {"age 0", "Sun, 06 Nov 1994 08:49:37 GMT", "0", true},
      {"age that is no number", "Sun, 06 Nov 1994 08:49:37 GMT", "later", true},
      {"obsolete form", "Sunday, 06-Nov-94 08:49:37 GMT", std::nullopt, true},
      {"cached (age 1)", "Sun, 06 Nov 1994 08:49:37 GMT", "1", false},
      {"cached (age 600)", "Sun, 06 Nov 1994 08:49:37 GMT", "600", false},
      {"empty date", "", std::nullopt, false},
      {"not a date", "Sun, 31 Feb 1994 08:49:37 GMT", std::nullopt, false},
  };
  for (const Case& c : cases) {
    DraxoVPNProtocol::configure({nullptr, &clock});
    clock.advance(1s);
    DraxoVPNProtocol::observeHttpDateHeader(c.date, c.age);
    const auto observed = DraxoVPNProtocol::lastServerClockObservation();
    ASSERT_EQ(observed.has_value(), c.observed) << c.name;
    if (!observed) continue;
    EXPECT_EQ(time::toUnixMillis(observed->serverTime), 784111777000) << c.name;
    EXPECT_EQ(observed->observedAt, clock.now()) << c.name;
  }
  DraxoVPNProtocol::configure({});
}

}  // namespace
}  // namespace korvel::app
