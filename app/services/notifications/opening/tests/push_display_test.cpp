// A push message received in the background becomes one local notification: which routine
// takes it, its id, its title and body, and the payload a later tap opens by.

#include "app/services/notifications/opening/push_display.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/services/notifications/notifier/local_notifier.h"
#include "app/services/api/my_api.h"
#include "app/utils/testing/app_loop_test.h"
#include "app/utils/testing/test_sign_in.h"
#include "app/services/notifications/targets/push_target.h"
#include "platform/plugins/local_notifications/sim_local_notifications.h"

namespace korvel::app {
namespace {

using testing::signInForTest;

// The simulated plugin is handed to LocalNotifier, so what a routine shows can be read back from
// sim. Both singletons are reset before and after a test, which keeps an account or a notification
// of one test out of the next.
class PushDisplayTest : public testing::AppLoopTest {
 protected:
  void SetUp() override {
    MyAPI::reset();
    LocalNotifier::reset();
    LocalNotifier::configure(sim);
    signInForTest("alice");
  }
  void TearDown() override {
    LocalNotifier::reset();
    MyAPI::reset();
  }

  // Declared ahead of sim, so the scope is already in place when sim is built on the same executor
  // and ends after sim is destroyed.
  toolkit::async::Executor::Scope loop{executor};
  std::shared_ptr<plugins::SimLocalNotifications> sim = std::make_shared<plugins::SimLocalNotifications>(executor);
};

TEST_F(PushDisplayTest, EachActionGivesItsNotification) {
  struct Case {
    const char* name;
    json::Json data;
    int id;
    std::string title;
    std::string body;
    std::string payload;  // empty: a push target, checked apart
  };
  // An id is 1000000 plus a number from the message. service_id "42" gives 1000042, whether text
  // or number; a notification_id goes first, so "5" beside service_id 42 gives 1000005; with
  // neither, the number comes from the payload, as in "renew:42". A missing title becomes
  // "KorvelVPN", a missing body stays empty.
  const Case cases[] = {
      {"renewal", {{"action", "service_renewal"}, {"service_id", "42"}, {"title", "Renew"}, {"body", "B"}},
       1000042, "Renew", "B", "service_renewal:42"},
      {"renewal with auto-renewal",
       {{"action", "service_renewal"}, {"service_id", 42}, {"renewal_offer", "autorenew"}, {"notification_id", "5"}},
       1000005, "KorvelVPN", "", "service_renewal:42:autorenew"},
      {"gift renewal", {{"action", "service_renewal"}, {"payload", "renew:42"}, {"template", "gift_ending"}}, 1000042,
       "KorvelVPN", "", "renew:42"},
      {"change of IP", {{"action", "change_ip"}, {"service_id", "7"}, {"body", "New address"}}, 1000007, "KorvelVPN",
       "New address", "change_ip:7"},
  };
  for (const Case& c : cases) {
    await(renewalBackgroundMessage({.data = c.data}));
    ASSERT_FALSE(sim->shown().empty()) << c.name;
    // The cases share one sim, so the newest entry is read. Neighbouring cases expect different
    // ids, so a case that shows nothing fails on the id left by the one before.
    const plugins::ShownNotification& shown = sim->shown().back();
    EXPECT_EQ(shown.id, c.id) << c.name;
    EXPECT_EQ(shown.title, c.title) << c.name;
    EXPECT_EQ(shown.body, c.body) << c.name;
    // The notifier may put something in front of the payload, so just its end is compared.
    EXPECT_TRUE(shown.payload.ends_with(c.payload)) << c.name << ": " << shown.payload;
  }
}

// The "42" inside the payload of an open_target message does not reach the id, which stays at the
// bare 1000000. The notification part's title "Part" wins over "data" from the data.
TEST_F(PushDisplayTest, AnOpenTargetKeepsTheMessageWholeInItsPayload) {
  await(renewalBackgroundMessage({.data = {{"action", "open_target"}, {"payload", "vpn:42"}, {"title", "data"}},
                                  .notification = PushNotificationPart{"Part", "Body"}}));
  ASSERT_EQ(sim->shown().size(), 1u);
  const plugins::ShownNotification& shown = sim->shown().back();
  EXPECT_EQ(shown.id, 1000000);
  EXPECT_EQ(shown.title, "Part");
  const std::size_t at = shown.payload.find(kPushTargetPrefix);
  // Without this stop, npos would make the substr below throw.
  ASSERT_NE(at, std::string::npos) << shown.payload;
  const std::optional<PushTarget> target = parsePushTarget(shown.payload.substr(at));
  ASSERT_TRUE(target.has_value());
  EXPECT_EQ(target->data.value("payload", ""), "vpn:42");
  EXPECT_EQ(target->title, "Part");
  EXPECT_EQ(target->body, "Body");
}

TEST_F(PushDisplayTest, ATwelveMonthRenewalTravelsAsAPushTarget) {
  const json::Json data = {{"action", "service_renewal"}, {"service_id", "42"}, {"preferred_term_months", "12"}};
  const std::optional<PushTarget> target = parsePushTarget(renewalPushPayload(data, "42"));
  ASSERT_TRUE(target.has_value());
  EXPECT_EQ(target->data.value("preferred_term_months", ""), "12");
  EXPECT_EQ(target->title, "KorvelVPN");
}

// In order: a renewal without a service id, an id with a leading zero, a payload without the
// action, an unknown action and an empty object.
TEST_F(PushDisplayTest, WhatNoRoutineTakesShowsNothing) {
  for (const json::Json& data :
       {json::Json{{"action", "service_renewal"}}, json::Json{{"action", "change_ip"}, {"service_id", "07"}},
        json::Json{{"payload", "change_ip:7"}}, json::Json{{"action", "other"}}, json::Json::object()}) {
    await(renewalBackgroundMessage({.data = data}));
  }
  EXPECT_TRUE(sim->shown().empty());
  // Called directly, the change of IP routine checks the action itself and answers false for a
  // renewal, although the service id is a good one.
  EXPECT_FALSE(await(showChangeIpPush({.data = {{"action", "service_renewal"}, {"service_id", "7"}}})));
}

TEST_F(PushDisplayTest, ARenewalThatCannotHaveAnIdFailsAndShowsNothing) {
  // The id has 19 digits but exceeds 9223372036854775807, the largest signed 64-bit number. The
  // future then ends in an error, not in false.
  const toolkit::async::Future<bool> shown =
      showRenewalPush({.data = {{"action", "service_renewal"}, {"service_id", "9999999999999999999"}}});
  settle(shown);
  EXPECT_TRUE(shown.hasError());
  shown.ignore();
  EXPECT_TRUE(sim->shown().empty());
}

}  // namespace
}  // namespace korvel::app
