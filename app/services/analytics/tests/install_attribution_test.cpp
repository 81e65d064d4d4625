/*
 * Checks which stored attribution is handed to a sign-up and which replies to an events upload
 * count as taken. The payload cases run against preferences that are set up anew for each case, on
 * the fixture's executor. The reply cases need neither and call eventsConsumed() directly on
 * parsed JSON.
 */
#include "app/services/analytics/install_attribution.h"

#include <gtest/gtest.h>

#include "app/services/analytics/events_delivery.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

class SignupPayloadTest : public testing::AppLoopTest {
 protected:
  void store(const char* key, const std::string& value) {
    (void)await(await(Preferences::getInstance())->setString(key, value));
  }
  void storeBool(const char* key, bool value) { (void)await(await(Preferences::getInstance())->setBool(key, value)); }

  // Makes the fixture's executor the current one for the whole test.
  toolkit::async::Executor::Scope scope{executor};
};

TEST_F(SignupPayloadTest, OnlyAStoredObjectThatWasNotReportedIsSent) {
  struct Case {
    const char* name;
    // No value in stored or reported means that the key is not written at all, which differs from
    // a stored false.
    std::optional<std::string> stored;
    std::optional<bool> reported;
    std::optional<json::Json> payload;
  };
  const Case cases[] = {
      {"nothing stored", std::nullopt, std::nullopt, std::nullopt},
      {"an object", R"({"source":"ad","campaign":"c1"})", false, json::Json{{"source", "ad"}, {"campaign", "c1"}}},
      {"an object already reported", R"({"source":"ad"})", true, std::nullopt},
      {"a list", R"(["ad"])", std::nullopt, std::nullopt},
      {"not JSON", "{source", std::nullopt, std::nullopt},
      {"a key given twice", R"({"a":1,"a":2})", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // Without this, a value or a reported flag left by one case would decide the next one.
    Preferences::setStorage(nullptr);
    if (c.stored) store(InstallAttribution::kAttributionKey, *c.stored);
    if (c.reported) storeBool(InstallAttribution::kReportedKey, *c.reported);
    EXPECT_EQ(await(InstallAttribution::signupPayload().future()), c.payload) << c.name;
  }
}

TEST_F(SignupPayloadTest, TheAttributionStepsCompleteAtOnceAndMayBeCalledAgain) {
  // Ready without the executor being run, so a caller never has to wait for this step.
  EXPECT_TRUE(InstallAttribution::attachIfSignedIn().isReady());
  EXPECT_TRUE(InstallAttribution::attachIfSignedIn().isReady());
  await(InstallAttribution::start());
}

TEST(EventsConsumedTest, AcceptedOrDroppedCountsAsTaken) {
  struct Case {
    const char* body;
    bool taken;
  };
  // A count of 0 is not enough, but one dropped event is. When data is a list, accepted is taken
  // from the outer object; when data is an object, its own count decides, and the text "1" is no
  // number.
  const Case cases[] = {
      {R"({"data":{"accepted":1}})", true},
      {R"({"data":{"accepted":0,"dropped":1}})", true},
      {R"({"data":{"accepted":0}})", false},
      {R"({"accepted":2})", true},
      {R"({"data":[1],"accepted":1})", true},
      {R"({"data":{"accepted":"1"}})", false},
      {R"([{"accepted":1}])", false},
      {R"("accepted")", false},
  };
  for (const Case& c : cases) EXPECT_EQ(eventsConsumed(json::Json::parse(c.body)), c.taken) << c.body;
}

}  // namespace
}  // namespace korvel::app
