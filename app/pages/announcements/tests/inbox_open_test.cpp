// Opening the inbox's rows: each kind of item, by its payload, category and key, opens what
// it names (a VPN open, the renewal sheet, a checkout notice, a change-of-IP, support, an
// announcement, or its text in the notice sheet), after its read mark; one row opens at a
// time, and a VPN open for an account that changed on the way is dropped.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/pages/announcements/notices/bell_notices.h"
#include "app/pages/announcements/tests/inbox_page_world.h"
#include "app/services/checkout/checkout_action.h"
#include "app/services/notifications/opening/vpn_open_action.h"
#include "app/services/pending_actions/service_renewal_action.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {
namespace {

using namespace inbox_testing;

// The fixture replaces the places a tap can lead to with recorders: checkout notices land in
// checkouts, renewal pages in renewals, and a VPN open is read from VpnOpenAction. A test seeds
// the backend's lists, opens the inbox, taps a row by its key and pumps virtual time past the read
// mark and the open. It then looks at the recorders, the requests sent and the sheet on screen.
// The presenter and the actions live outside the fixture, so TearDown clears them for the next
// test.
class InboxOpenTest : public InboxPageWorld {
 protected:
  void SetUp() override {
    InboxPageWorld::SetUp();
    // A skip in the base SetUp only returns from that function, so without this check the rest
    // would run on a world that may not be set up.
    if (IsSkipped()) return;
    setCheckoutNotificationPresenter([this](ui::BuildContext&, const CheckoutNotification& n) {
      checkouts.push_back(n);
      // The future is already complete, so a caller waiting for the notice to end is not held up.
      return toolkit::async::makeReadyFuture();
    });
    ServiceRenewalAction::reset();
    ServiceRenewalAction::setScreen({.buildPage = [this](ServiceRenewalPageRequest request) {
      renewals.push_back(std::move(request));
      // The key lets a test find the sheet and pop it. Each build adds an entry to renewals, so a
      // size of 1 also shows that the page was built once.
      return ui::SizedBox::create({.key = key("renewal-page-shown"), .height = 100});
    }});
  }
  void TearDown() override {
    ServiceRenewalAction::reset();
    // The lambda captured this fixture; left installed, it would write into a destroyed object at
    // a later checkout notice.
    setCheckoutNotificationPresenter(nullptr);
    VpnOpenAction::reset();
    InboxPageWorld::TearDown();
  }
  std::vector<CheckoutNotification> checkouts;
  std::vector<ServiceRenewalPageRequest> renewals;
};

enum class Opens { vpn, renewal, checkout, changeIpNotice, supportNotice, announcementSheet, text };

// The cases share one page, so each has to close what it opened and clear its records before the
// next.
TEST_F(InboxOpenTest, EachKindOfRowOpensWhatItNames) {
  struct Case {
    std::string name;
    json::Json notification;                   // a server notification, or
    std::optional<LoggedReminder> reminder;    // a reminder
    Opens opens;
    std::string detail;  // the renewal's service, the checkout's payload, the text shown
  };
  // Item 12's service 43 is the part of its payload after the colon, while item 13 gets 44 from
  // its last argument, with the category renewal. Item 19 names an announcement that does not
  // exist and falls back to its own text. The text cases look for the title followed by "body".
  const std::vector<Case> cases = {
      {"vpn", notificationItem(11, "Connect", "2026-12-01T00:00:00Z", "", "vpn:42"), {}, Opens::vpn, ""},
      {"renewal payload", notificationItem(12, "Renew", "2026-12-01T00:00:00Z", "", "service_renewal:43"), {}, Opens::renewal, "43"},
      {"renewal category", notificationItem(13, "Renew", "2026-12-01T00:00:00Z", "renewal", "", "", "44"), {}, Opens::renewal, "44"},
      {"change ip", notificationItem(14, "New IP", "2026-12-01T00:00:00Z", "", "change_ip:45"), {}, Opens::changeIpNotice, ""},
      {"support", notificationItem(15, "Reply", "2026-12-01T00:00:00Z", "", "support_ticket:S1234567"), {}, Opens::supportNotice, ""},
      {"checkout by key", notificationItem(16, "Unpaid", "2026-12-01T00:00:00Z", "checkout", "", "order_nudge"), {}, Opens::checkout, "checkout"},
      {"checkout payload", notificationItem(17, "Plans", "2026-12-01T00:00:00Z", "", "catalog"), {}, Opens::checkout, "catalog"},
      {"plain", notificationItem(18, "Hello", "2026-12-01T00:00:00Z"), {}, Opens::text, "Hello body"},
      {"announcement not found", notificationItem(19, "Look", "2026-12-01T00:00:00Z", "", "announcement:nope"), {}, Opens::text, "Look body"},
      {"reminder renewal", json::Json(), reminderItem(41001, "Renew soon", "2025-12-01T00:00:00Z", ReminderCategory::renewal, "service_renewal:46"), Opens::renewal, "46"},
      {"reminder checkout", json::Json(), reminderItem(41002, "Finish", "2025-12-01T00:00:00Z", ReminderCategory::checkout, "checkout"), Opens::checkout, "checkout"},
      {"reminder text", json::Json(), reminderItem(41003, "Tip", "2025-12-01T00:00:00Z", ReminderCategory::onboarding, "home"), Opens::text, "Tip body"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    checkouts.clear();
    VpnOpenAction::reset();
    // A reminder case has a null notification and sends an empty list, which takes the previous
    // case's notification away.
    setItems("notifications", c.notification.is_null() ? json::Json::array() : json::Json::array({c.notification}));
    openInbox();
    std::string identity;
    if (c.reminder) {
      // Set only after opening, because the page restores the reminder log and could replace a
      // value set earlier.
      ReminderLog::items().setValue({*c.reminder});
      pump();
      identity = "local:" + std::to_string(c.reminder->id);
    } else {
      identity = "push:" + std::to_string(c.notification["id"].get<int>());
    }
    ASSERT_TRUE(shows("inbox-row-" + identity));
    tap("inbox-row-" + identity);
    pump(2s);
    if (!c.reminder) {
      // Cutting the five characters of "push:" turns "push:11" into "11". The ids differ from case
      // to case, so earlier marks do not add to this count.
      EXPECT_EQ(sent("POST", "/notifications/" + identity.substr(5) + "/read"), 1u) << "marked read first";
    }
    switch (c.opens) {
      // The open is still being retried here; the reset at the top of the loop ends it before the
      // next case.
      case Opens::vpn: EXPECT_TRUE(VpnOpenAction::retrying()); break;
      case Opens::renewal:
        // The renewal sheet, with the item's title and text.
        ASSERT_EQ(renewals.size(), 1u);
        EXPECT_EQ(renewals[0].serviceId, c.detail);
        EXPECT_FALSE(renewals[0].fullPage);
        EXPECT_EQ(renewals[0].title, c.reminder ? c.reminder->title : c.notification["title"].get<std::string>());
        EXPECT_TRUE(renewals[0].at.has_value());
        ASSERT_TRUE(shows("renewal-page-shown"));
        // The sheet must go and renewals be emptied, or the next renewal case would find its row
        // covered and two entries recorded.
        ui::Navigator::of(screen.tester().element(find::byKey(key("renewal-page-shown")))).pop();
        pump();
        renewals.clear();
        break;
      case Opens::checkout:
        ASSERT_EQ(checkouts.size(), 1u);
        EXPECT_EQ(checkouts[0].payload, c.detail);
        // True for reminder 41002, false for notifications 16 and 17.
        EXPECT_EQ(checkouts[0].local, c.reminder.has_value());
        break;
      case Opens::changeIpNotice: EXPECT_TRUE(shows(kNoticeChangeIpKey)); break;
      case Opens::supportNotice: EXPECT_TRUE(shows(kNoticeSupportKey)); break;
      case Opens::announcementSheet: EXPECT_TRUE(sheetOpen()); break;
      case Opens::text:
        EXPECT_TRUE(sheetOpen());
        // At least one, since the row behind the sheet may show the same text.
        EXPECT_GE(textCount(c.detail), 1u);
        break;
    }
    // These three lead away from the notice sheet; after the others it is closed here so that it
    // does not cover the next row.
    if (c.opens != Opens::vpn && c.opens != Opens::renewal && c.opens != Opens::checkout) {
      ASSERT_TRUE(sheetOpen());
      closeSheet();
    } else {
      EXPECT_FALSE(sheetOpen());
    }
  }
}

TEST_F(InboxOpenTest, AnAnnouncementOpensInItsSheetAndIsMarkedRead) {
  setItems("announcements", json::Json::array({announcementItem(73, "New locations", "2026-12-15T08:00:00Z")}));
  openInbox();
  tap("inbox-row-announcement:73");
  pump(2s);
  EXPECT_TRUE(sheetOpen());
  EXPECT_EQ(sent("POST", "/announcements/73/read"), 1u);
  closeSheet();
}

TEST_F(InboxOpenTest, OneRowOpensAtATime) {
  setItems("notifications", json::Json::array({notificationItem(21, "First", "2026-12-02T00:00:00Z"),
                                               notificationItem(22, "Second", "2026-12-01T00:00:00Z")}));
  openInbox();
  // The item opens only after its mark is answered, so a slow answer keeps the first open under
  // way when the second tap comes at 100 ms.
  delays["POST /notifications/21/read"] = 2s;
  screen.tester().tap(find::byKey(key("inbox-row-push:21")));
  screen.tester().pump(100ms);
  screen.tester().tap(find::byKey(key("inbox-row-push:22")));
  // Runs past the 2 s delay, so the first item's sheet is up by now.
  pump(3s);
  EXPECT_EQ(sent("POST", "/notifications/22/read"), 0u) << "the second tap was dropped";
  EXPECT_GE(textCount("First body"), 1u);
  closeSheet();
  // Once the first has finished, the next tap opens.
  tap("inbox-row-push:22");
  pump(2s);
  EXPECT_EQ(sent("POST", "/notifications/22/read"), 1u);
  closeSheet();
}

TEST_F(InboxOpenTest, AVpnOpenIsDroppedWhenTheAccountChangedOnTheWay) {
  setItems("notifications", json::Json::array({notificationItem(11, "Connect", "2026-12-01T00:00:00Z", "", "vpn:42")}));
  openInbox();
  // The account changes at 100 ms, while the mark is unanswered, and the 3 s pump then passes the
  // answer. Without the change the same item leaves VpnOpenAction retrying, as the "vpn" case
  // above shows.
  delays["POST /notifications/11/read"] = 2s;
  screen.tester().tap(find::byKey(key("inbox-row-push:11")));
  screen.tester().pump(100ms);
  signIn("2002");
  pump(3s);
  EXPECT_FALSE(VpnOpenAction::retrying());
}

}  // namespace
}  // namespace korvel::app
