// Opening a push message: each kind of target reaches its action or page, in the order the
// kinds are tried, and a message whose target does not read falls through to its text. The
// pages are recorders on a real screen of the root navigator; the actions (VPN open, change
// of IP, renewal, device link) are the real ones.

#include "app/services/notifications/opening/push_open.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/account/device_links.h"
#include "app/services/checkout/checkout_action.h"
#include "app/services/notifications/opening/tests/opening_world.h"
#include "app/services/notifications/targets/push_target.h"
#include "app/services/pending_actions/service_renewal_action.h"
#include "lib/crypto/base64.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using testing::signInForTest;

// The page recorders and the checkout presenter append one line per call to a shared list, so a
// test compares both which pages ran and in what order. Actions leave no line there; they are
// checked through their own pending state, the preferences or the log.
class PushOpenTest : public testing::OpeningWorld {
 protected:
  void SetUp() override {
    OpeningWorld::SetUp();
    ServiceRenewalAction::enqueue("", false);
    setCheckoutNotificationPresenter([this](toolkit::ui::BuildContext&, const CheckoutNotification& n) {
      // An absent optional is written as "-", so a case can tell a missing service or invoice id
      // from an empty one.
      calls.push_back("checkout " + n.title + "|" + n.body + "|" + n.payload + "|" + n.categoryName + "|" +
                      n.serviceId.value_or("-") + "|" + n.invoiceId.value_or("-") + "|" + n.key.value_or("-") + "|" +
                      n.kind);
      return toolkit::async::makeReadyFuture();
    });
    mountRootNavigator();
    PushOpen::setPages(recordingPages());
  }
  void TearDown() override {
    // The presenter captures this fixture, so it is taken out before the fixture goes.
    setCheckoutNotificationPresenter(nullptr);
    OpeningWorld::TearDown();
  }

  PushOpenPages recordingPages() {
    using toolkit::async::makeReadyFuture;
    PushOpenPages p;
    p.trayReady = [] { return true; };
    p.showWindow = [this] {
      calls.push_back("window");
      return makeReadyFuture();
    };
    // Looked up at each call, not when the pages are set, so a test can take the screen away by
    // clearing screenShown. Null means there is no screen to open on.
    p.currentScreen = [this]() -> toolkit::ui::BuildContext* {
      if (!screenShown) return nullptr;
      toolkit::ui::NavigatorState* navigator = rootNavigator();
      return navigator == nullptr ? nullptr : &navigator->context();
    };
    p.refreshServerNotifications = [this] {
      calls.push_back("refresh");
      return makeReadyFuture();
    };
    p.markServerNotificationRead = [this](std::string id) {
      calls.push_back("read " + id);
      return makeReadyFuture();
    };
    p.markServerNotificationReadByText = [this](std::string title, std::string body) {
      calls.push_back("read text " + title + "|" + body);
      return makeReadyFuture();
    };
    p.assertAppBadge = [this] {
      calls.push_back("badge");
      return makeReadyFuture();
    };
    p.openAnnouncementBySlug = [this](std::string slug) {
      calls.push_back("announcement " + slug);
      // Just the slug "known" is found. The false for another slug is what sends the opening on to
      // the message's text.
      return makeReadyFuture(slug == "known");
    };
    p.openSupport = [this](toolkit::ui::BuildContext&) {
      calls.push_back("support");
      return makeReadyFuture();
    };
    p.isAgentConfirm = [](const std::string& payload) { return payload.starts_with("agent_confirm:"); };
    p.showAgentConfirm = [this](toolkit::ui::BuildContext&, PushNotice notice, std::string payload) {
      calls.push_back("agent " + notice.title + "|" + payload);
      return makeReadyFuture();
    };
    // Gives for example "offer KorvelVPN|renewal_due_today|notice_action_renew:123": title,
    // template, then label and service of each button, with "-" for a button without a service.
    p.showNoticeOffer = [this](toolkit::ui::BuildContext&, PushNotice notice, NoticeOffer offer) {
      std::string text = "offer " + notice.title + "|" + offer.templateKey;
      for (const NoticeOfferButton& b : offer.buttons) text += "|" + b.labelKey + ":" + b.entry.service.value_or("-");
      calls.push_back(text);
      return makeReadyFuture();
    };
    p.showText = [this](toolkit::ui::BuildContext&, PushNotice notice, std::string kind) {
      calls.push_back("text " + kind + " " + notice.title + "|" + notice.body + "|" + notice.source);
      return makeReadyFuture();
    };
    return p;
  }

  // The message is awaited to its end and then a short pump runs, so that work left for the next
  // frame is done before the list is compared.
  void open(json::Json data, std::optional<PushNotificationPart> part = std::nullopt) {
    await(PushOpen::open({.data = std::move(data), .notification = std::move(part), .sentTime = std::nullopt}));
    tester.pump(10ms);
  }

  std::vector<std::string> calls;
  bool screenShown = true;
};

using Calls = std::vector<std::string>;

TEST_F(PushOpenTest, EachKindOfMessageOpensWhatItNames) {
  struct Case {
    const char* name;
    json::Json data;
    Calls calls;
  };
  // The window comes first in each case. A support ticket or a known announcement then goes
  // straight to its page, while the text, offer, agent and checkout cases first refresh, mark the
  // server copy read by title and body, and update the badge. An unknown announcement leaves its
  // failed try in the list and then takes the text path as "news", not "reminder". The title
  // marked read is the message's own, so it is empty where the page shows the default "KorvelVPN".
  // " Renewal_Due_Today " is trimmed and lower-cased, and wins over the key "x".
  const Case cases[] = {
      {"support ticket", {{"payload", " support_ticket:S1234567 "}}, {"window", "refresh", "support"}},
      {"known announcement", {{"payload", "announcement:known"}, {"title", "T"}}, {"window", "announcement known"}},
      {"unknown announcement: its text as news",
       {{"payload", "announcement:gone"}, {"title", "T"}, {"body", "B"}},
       {"window", "announcement gone", "refresh", "read text T|B", "badge", "text news T|B|push"}},
      {"announcement without slug: a reminder text",
       {{"payload", "announcement:"}, {"title", "T"}},
       {"window", "refresh", "read text T|", "badge", "text reminder T||push"}},
      {"agent confirmation", {{"payload", "agent_confirm:77"}, {"title", "Zel"}},
       {"window", "refresh", "read text Zel|", "badge", "agent Zel|agent_confirm:77"}},
      {"offer by template",
       {{"template", " Renewal_Due_Today "}, {"key", "x"}, {"service_id", "123"}, {"body", "B"}},
       {"window", "refresh", "read text |B", "badge", "offer KorvelVPN|renewal_due_today|notice_action_renew:123"}},
      {"offer by key", {{"key", "trial_reminder"}, {"body", "B"}},
       {"window", "refresh", "read text |B", "badge", "offer KorvelVPN|trial_reminder|notice_action_free:-"}},
      {"checkout",
       {{"payload", " checkout:trial "}, {"category", "checkout"}, {"invoice_id", "inv9"}, {"key", "order_x"},
        {"title", "T"}, {"body", "B"}},
       {"window", "refresh", "read text T|B", "badge", "checkout T|B|checkout:trial|checkout|-|inv9|order_x|push"}},
      {"plain text", {{"payload", "home"}, {"title", " T "}, {"body", " B "}},
       {"window", "refresh", "read text T|B", "badge", "text reminder T|B|push"}},
      {"only a body", {{"body", "B"}}, {"window", "refresh", "read text |B", "badge", "text reminder KorvelVPN|B|push"}},
      {"nothing to show", {{"payload", "other"}}, {"window"}},
      {"hostile payload is text", {{"payload", "vpn:042"}, {"body", "B"}},
       {"window", "refresh", "read text |B", "badge", "text reminder KorvelVPN|B|push"}},
      {"data not an object", json::Json::array({"vpn:42"}), {"window"}},
  };
  for (const Case& c : cases) {
    // The list outlives an iteration, so the calls of the previous case must go first.
    calls.clear();
    open(c.data);
    EXPECT_EQ(calls, c.calls) << c.name;
  }
}

// The two fields are chosen separately: the part's title "Part" wins, but its empty body gives way
// to "data body".
TEST_F(PushOpenTest, TheNotificationPartGivesTheTitleAndBody) {
  open({{"title", "data title"}, {"body", "data body"}}, PushNotificationPart{"Part", ""});
  EXPECT_EQ(calls.back(), "text reminder Part|data body|push");
}

// With no screen the opening ends after the window, before the refresh, even for a support ticket
// that would otherwise have its own page.
TEST_F(PushOpenTest, WithoutAScreenOnlyTheWindowComesForward) {
  screenShown = false;
  open({{"payload", "support_ticket:S1234567"}, {"title", "T"}});
  open({{"title", "T"}});
  EXPECT_EQ(calls, (Calls{"window", "window"}));
}

// A VPN target is taken after the refresh and ahead of the text, so the title "T" is neither shown
// nor marked read. The 10 ms pump is shorter than the action's first 500 ms tick, so the record is
// still stored and the timer still runs.
TEST_F(PushOpenTest, AVpnTargetStartsTheVpnOpenForTheAccountOfTheMoment) {
  signInForTest("alice");
  open({{"payload", "vpn:42"}, {"title", "T"}});
  EXPECT_EQ(calls, (Calls{"window", "refresh"}));
  EXPECT_EQ(stored(VpnOpenAction::kPendingKey), R"({"id":"42","owner":"alice"})");
  EXPECT_TRUE(VpnOpenAction::retrying());
}

TEST_F(PushOpenTest, AChangeOfIpIsQueuedByPayloadOrByAction) {
  signInForTest("alice");
  // The number 5 is accepted as an id and queued as the text "5".
  open({{"action", "change_ip"}, {"service_id", 5}});
  EXPECT_EQ(ChangeIpAction::pending(), "5");
  EXPECT_EQ(calls, (Calls{"window", "refresh"}));
  calls.clear();
  // Without this the "5" queued above would still be pending, and the check below could not tell
  // that the second message queued nothing.
  ChangeIpAction::reset();
  open({{"service_id", 5}, {"title", "T"}});
  EXPECT_EQ(ChangeIpAction::pending(), std::nullopt) << "an id without the action is no change of IP";
}

// With a notification_id the server copy is marked read by id, "read 31", not by its text. The
// renewal is recognised here by category and service_id, without an action or a payload.
TEST_F(PushOpenTest, ARenewalIsQueuedAndItsServerNotificationMarkedRead) {
  open({{"category", "renewal"}, {"service_id", "77"}, {"notification_id", 31}, {"renewal_offer", "autorenew"}});
  ASSERT_TRUE(ServiceRenewalAction::pending().has_value());
  EXPECT_EQ(ServiceRenewalAction::pending()->serviceId, "77");
  EXPECT_TRUE(ServiceRenewalAction::pending()->wantsAutorenew);
  EXPECT_EQ(calls, (Calls{"window", "refresh", "read 31"}));

  logs.clear();
  // The gift form "renew:78" also queues a renewal, and the new request takes the place of the one
  // for 77.
  open({{"payload", "renew:78"}});
  EXPECT_EQ(ServiceRenewalAction::pending()->serviceId, "78");
  EXPECT_TRUE(logs.containsFragment("gift_renew_clicked service_id=78")) << ::testing::PrintToString(logs.formatted());
}

// The code is normalised on its way: " login_approval:abcd efgh " is trimmed, put in upper case
// and its space becomes a dash, which gives "ABCD-EFGH". The opening ends there, before the
// refresh.
TEST_F(PushOpenTest, ASignInApprovalBecomesThePendingDeviceLink) {
  open({{"payload", " login_approval:abcd efgh "}});
  EXPECT_EQ(calls, Calls{"window"});
  EXPECT_EQ(await(DeviceLinks::instance().pendingCode()), "ABCD-EFGH");
  EXPECT_TRUE(logs.containsFragment("login_approval_push_opened"));

  calls.clear();
  open({{"payload", "login_approval:ABCD-EFG1"}, {"title", "T"}});
  EXPECT_EQ(calls.back(), "text reminder T||push") << "not a code: only its text";
}

// Builds the payload a local notification carries: the prefix followed by the JSON in padded
// URL-safe base64.
std::string pushTarget(const std::string& json) {
  return std::string(kPushTargetPrefix) +
         crypto::base64Encode(crypto::asBytes(json), crypto::Base64Alphabet::Url, crypto::Base64Padding::With);
}

TEST_F(PushOpenTest, ALocalPushTargetOpensLikeTheMessageAndIsReportedAsLocal) {
  await(PushOpen::openLocalTarget(pushTarget(R"({"data":{"payload":"change_ip:5"},"title":"T","body":"B"})")));
  EXPECT_TRUE(logs.containsFragment("push_opened kind=change_ip source=local")) << ::testing::PrintToString(logs.formatted());
  EXPECT_EQ(ChangeIpAction::pending(), "5");

  calls.clear();
  await(PushOpen::openLocalTarget(pushTarget(R"({"data":{},"title":"Hello","body":"there"})")));
  // openLocalTarget is awaited directly here, without the helper that pumps, so the frame has to
  // be run by hand.
  tester.pump(10ms);
  EXPECT_EQ(calls.back(), "text reminder Hello|there|push");

  logs.clear();
  calls.clear();
  // Four ways not to be a target: text after the prefix that does not decode to one, an object
  // without "body", an array in place of an object, and a plain payload without the prefix. None
  // gets as far as bringing the window forward or logging the opening.
  for (const std::string& broken : {std::string(kPushTargetPrefix) + "broken", pushTarget(R"({"data":{},"title":"T"})"),
                                    pushTarget("[]"), std::string("change_ip:5")}) {
    await(PushOpen::openLocalTarget(broken));
  }
  EXPECT_FALSE(logs.containsFragment("push_opened"));
  EXPECT_TRUE(calls.empty());
}

TEST_F(PushOpenTest, AFailingPageEndsOnlyThatOpening) {
  PushOpenPages pages = recordingPages();
  // Throws straight from the call and not through a returned future, so the opening has to catch
  // that form too. The error must end in the log and not among the unhandled ones.
  pages.showText = [](toolkit::ui::BuildContext&, PushNotice, std::string) -> toolkit::async::Future<void> {
    throw std::runtime_error("the sheet could not open");
  };
  PushOpen::setPages(std::move(pages));
  open({{"title", "T"}});
  EXPECT_TRUE(logs.containsFragment("opening the push message failed"));
  EXPECT_TRUE(unhandled.empty()) << ::testing::PrintToString(unhandled);
}

// The kind is worked out from the data alone, so no fixture is needed. A recognised payload has to
// be valid to count: "vpn:42" is "vpn" but "vpn:0" is "other". An empty or missing payload is
// "text".
TEST(PushOpenKindTest, TheOpenedKindFollowsThePayload) {
  struct Case {
    json::Json data;
    const char* kind;
  };
  const Case cases[] = {
      {{{"payload", "login_approval:ABCD-EFGH"}}, "login_approval"},
      {{{"payload", "vpn:42"}}, "vpn"},
      {{{"payload", "change_ip:7"}}, "change_ip"},
      {{{"action", "change_ip"}, {"service_id", "7"}}, "change_ip"},
      {{{"payload", "service_renewal:9"}}, "renewal"},
      {{{"category", "renewal"}, {"service_id", 9}}, "renewal"},
      {{{"payload", "announcement:"}}, "announcement"},
      {{{"payload", " announcement:spring "}}, "announcement"},
      {{{"payload", "support_ticket:S1234567"}}, "support"},
      {{{"payload", "catalog"}}, "catalog"},
      {{{"payload", " checkout "}}, "checkout"},
      {{{"payload", "home"}}, "home"},
      {{{"payload", "vpn:0"}}, "other"},
      {{{"payload", "login_approval:nope"}}, "other"},
      {{{"payload", "checkout:trial"}}, "other"},
      {{{"payload", ""}}, "text"},
      {json::Json::object(), "text"},
  };
  for (const Case& c : cases) EXPECT_EQ(PushOpen::openedKind(c.data), c.kind) << c.data.dump();
  // isCheckout accepts the longer form "checkout:trial" that openedKind reports as "other"; the
  // two answer different questions.
  EXPECT_TRUE(PushOpen::isCheckout({{"payload", " checkout:trial "}}));
  EXPECT_FALSE(PushOpen::isCheckout({{"payload", "home"}}));
  EXPECT_EQ(PushOpen::announcementSlug({{"payload", "announcement: x "}}), "x");
  EXPECT_EQ(PushOpen::loginApprovalCode({{"payload", " login_approval:abcd efgh "}}), "ABCD-EFGH");
}

}  // namespace
}  // namespace korvel::app
