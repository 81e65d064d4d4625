/*
 * Checks where a tapped notification leads, given its payload text and an optional reminder id.
 * Recorder turns the hooks into lines of text, so a test compares which actions ran and in what
 * order, without any user interface. A table of payloads runs through openFromNotification this
 * way, and separate tests cover the navigator's state and the parsing of service ids. The last
 * test takes the app's own hooks instead, where the tapped kind passes through the static
 * NopayEndTap and has to be reset around the test.
 */
#include "app/main/notification_opener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/features/nopay/end_tap/nopay_end_tap.h"
#include "app/features/nopay/notices/nopay_end_notices.h"
#include "app/main/startup_steps.h"
#include "app/utils/testing/app_loop_test.h"
#include "app/services/notifications/targets/change_ip_target.h"
#include "app/services/notifications/targets/renewal_target.h"

namespace korvel::app {
namespace {

// Hooks that write what they were asked to do, in order.
struct Recorder {
  // When true, "show window" is expected ahead of every other call.
  bool tray = false;
  // This and live gate different steps: without a navigator a reminder isn't even marked read,
  // while with one that is no longer live it is marked read but not shown.
  bool navigator = true;
  bool live = true;
  std::optional<LoggedReminder> logged;
  std::vector<std::string> calls;

  // The lambdas capture this, so the Recorder must outlive the hooks and stay where it is. The
  // flags are read when a hook is called, so changing one after this returns still takes effect.
  NotificationOpenHooks hooks() {
    NotificationOpenHooks h;
    h.trayReady = [this] { return tray; };
    h.showWindow = [this] { calls.push_back("show window"); };
    h.nopayEndTapped = [this](const std::string& kind) { calls.push_back("nopay end " + kind); };
    h.openLocalTarget = [this](const std::string& p) { calls.push_back("push target " + p); };
    // The JSON is dumped in compact form, so expected lines must match it character for character,
    // including the source at the end.
    h.reportOpened = [this](const json::Json& p, const std::string& source) {
      calls.push_back("opened " + p.dump() + " " + source);
    };
    h.enqueueChangeIp = [this](const std::string& id) { calls.push_back("change ip " + id); };
    h.reportGiftRenewTap = [this](const json::Json&, const std::string& id) { calls.push_back("renew tap " + id); };
    h.enqueueRenewal = [this](const std::string& id, bool autorenew) {
      calls.push_back("renew " + id + (autorenew ? " auto" : ""));
    };
    h.hasRootNavigator = [this] { return navigator; };
    h.rootNavigatorLive = [this] { return live; };
    // Finds the reminder only under its own id; another id gives nothing, just as if none were
    // logged.
    h.findReminder = [this](int id) { return logged && logged->id == id ? logged : std::nullopt; };
    h.markRead = [this](const LoggedReminder& r) { calls.push_back("read " + std::to_string(r.id)); };
    // The prefix differs from that of showText, so a reminder sent down the wrong one of the two
    // paths fails the comparison.
    h.showTextWithCheckout = [this](const LoggedReminder& r, const std::string&) { calls.push_back("checkout " + r.body); };
    h.showText = [this](const LoggedReminder& r) { calls.push_back("text " + r.body); };
    return h;
  }
};

// One row of the table. The logged reminder always gets id 5, so a row that sets reminderLogged
// must also pass 5 as its id for the lookup to succeed.
struct OpenCase {
  std::string name;
  std::string payload;
  std::optional<int> id;
  bool tray;
  bool reminderLogged;
  std::vector<std::string> expected;
  // googletest finds this by argument-dependent lookup and prints the row's name in place of its
  // raw bytes.
  friend void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }
};

class NotificationOpenerTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(NotificationOpenerTest, FollowsTheFirstRuleThatApplies) {
  const OpenCase& c = GetParam();
  Recorder r;
  r.tray = c.tray;
  if (c.reminderLogged) r.logged = LoggedReminder{.id = 5, .body = "time to renew", .payload = c.payload};
  openFromNotification(r.hooks(), c.payload, c.id);
  // Comparing the whole list also catches an extra call or a changed order, not just a missing
  // one.
  EXPECT_EQ(r.calls, c.expected);
}

// First half of the report line. A row adds the payload, the closing quote and brace, and the
// source: change_ip:42 gives opened {"payload":"change_ip:42"} local.
const std::string kOpened = R"(opened {"payload":")";

// The nopay and push target rows expect no "opened" line, because those handlers end the route
// before the report; change of IP and renewal report first and then act. The id 042 breaks the
// leading zero rule, so that row goes on to reminder 5, which is read and shown. Twenty digits are
// one too many, and with no id only the report remains. Row names become test names, so they must
// be unique and free of spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Payloads, NotificationOpenerTest,
    ::testing::Values(
        OpenCase{"NopayEnd", "nopay_end:end_keep", std::nullopt, false, false, {"nopay end end_keep"}},
        OpenCase{"NopayEndWindowFirst", "nopay_end:warn", std::nullopt, true, false,
                 {"show window", "nopay end warn"}},
        OpenCase{"PushTarget", "push_target_v1:abc", std::nullopt, false, false, {"push target push_target_v1:abc"}},
        // {"data":{"payload":"change_ip:9"},"title":"T","body":"B"}: the push opening queues
        // the change of IP itself, once.
        OpenCase{"PushTargetChangeIp", "push_target_v1:eyJkYXRhIjp7InBheWxvYWQiOiJjaGFuZ2VfaXA6OSJ9LCJ0aXRsZSI6IlQiLCJib2R5IjoiQiJ9", std::nullopt, false, false,
                 {"push target push_target_v1:eyJkYXRhIjp7InBheWxvYWQiOiJjaGFuZ2VfaXA6OSJ9LCJ0aXRsZSI6IlQiLCJib2R5IjoiQiJ9"}},
        OpenCase{"ChangeIp", "change_ip:42", std::nullopt, false, false,
                 {kOpened + R"(change_ip:42"} local)", "change ip 42"}},
        OpenCase{"RenewAuto", "service_renewal:7:autorenew", std::nullopt, false, false,
                 {kOpened + R"(service_renewal:7:autorenew"} local)", "renew tap 7", "renew 7 auto"}},
        OpenCase{"Renew", "renew:9", std::nullopt, false, false,
                 {kOpened + R"(renew:9"} local)", "renew tap 9", "renew 9"}},
        OpenCase{"ChangeIpLeadingZeroFallsThrough", "change_ip:042", 5, false, true,
                 {kOpened + R"(change_ip:042"} local)", "read 5", "text time to renew"}},
        OpenCase{"ChangeIpTwentyDigitsFallsThrough", "change_ip:12345678901234567890", std::nullopt, false, false,
                 {kOpened + R"(change_ip:12345678901234567890"} local)"}},
        OpenCase{"ReminderRemovedOnlyShowsAndReports", "home", 5, true, false,
                 {"show window", kOpened + R"(home"} local)"}}),
    [](const auto& info) { return info.param.name; });

TEST(NotificationOpenerRulesTest, AReminderIsMarkedReadButNotShownOnceTheNavigatorIsGone) {
  Recorder r;
  r.logged = LoggedReminder{.id = 3, .body = "b"};
  // The navigator still exists but is not live, so the route gets as far as marking the reminder
  // read and stops before showing it.
  r.live = false;
  openFromNotification(r.hooks(), "home", 3);
  EXPECT_EQ(r.calls, (std::vector<std::string>{kOpened + R"(home"} local)", "read 3"}));

  Recorder without;
  without.logged = LoggedReminder{.id = 3, .body = "b"};
  // With no navigator at all the route ends right after the report, and the reminder stays unread
  // for later.
  without.navigator = false;
  openFromNotification(without.hooks(), "home", 3);
  EXPECT_EQ(without.calls, (std::vector<std::string>{kOpened + R"(home"} local)"}));
}

TEST(NotificationTargetsTest, ServiceIdsHaveOneToNineteenDigitsWithoutALeadingZero) {
  // Nineteen digits is the longest id accepted; the twenty-digit row in the table above is the
  // matching refusal.
  EXPECT_EQ(change_ip_target::changeIpServiceId("change_ip:1234567890123456789"), "1234567890123456789");
  EXPECT_EQ(change_ip_target::changeIpServiceId("change_ip:"), std::nullopt);
  EXPECT_EQ(change_ip_target::changeIpServiceId("change_ip:12a"), std::nullopt);
  // The prefix has to stand at the very start of the payload, not just somewhere in it.
  EXPECT_EQ(change_ip_target::changeIpServiceId("xchange_ip:12"), std::nullopt);
  // A lone zero counts as a leading zero, so 0 is never a service id.
  EXPECT_EQ(renewal_target::renewalServiceId("service_renewal:0"), std::nullopt);
  // The autorenew ending belongs to the service_renewal form only. After renew it makes the whole
  // payload invalid instead of being ignored.
  EXPECT_EQ(renewal_target::renewalServiceId("renew:5:autorenew"), std::nullopt);
  EXPECT_FALSE(renewal_target::renewalWantsAutorenew({{"payload", "renew:5"}}));
  EXPECT_TRUE(renewal_target::renewalWantsAutorenew({{"payload", "service_renewal:5:autorenew"}}));
}

// The app's own hooks: a test-drive notice is parked for the home screen and goes nowhere
// else, and a payload that only looks like one goes on to the other handlers.
class NotificationOpenerProductionTest : public testing::AppLoopTest {
 protected:
  // Held as a member so that it is in place before the test body builds the hooks and lasts until
  // the body is done.
  toolkit::async::Executor::Scope scope{executor};
};

TEST_F(NotificationOpenerProductionTest, ATestDriveNoticeIsParkedForTheHomeScreen) {
  // The parked tap is static, so it is cleared at both ends to keep one test's kind out of
  // another's.
  NopayEndTap::reset();
  NotificationOpenHooks hooks = defaultNotificationOpenHooks();
  std::vector<std::string> others;
  // Only the report hook is replaced, which makes it visible when a payload passes the nopay
  // handler and travels on.
  hooks.reportOpened = [&](const json::Json& p, const std::string&) { others.push_back(p.dump()); };
  openFromNotification(hooks, "nopay_end:remind_2h", std::nullopt);
  EXPECT_EQ(NopayEndTap::take(), "remind_2h");
  EXPECT_TRUE(others.empty());

  openFromNotification(hooks, "nopay_end:remind_3d", std::nullopt);
  // An empty result shows two things: the earlier take removed remind_2h, and remind_3d was not
  // parked because it isn't an accepted kind. The report below proves that it went on to the other
  // handlers.
  EXPECT_EQ(NopayEndTap::take(), std::nullopt);
  EXPECT_EQ(others, std::vector<std::string>{R"({"payload":"nopay_end:remind_3d"})"});
  NopayEndTap::reset();
}

}  // namespace
}  // namespace korvel::app
