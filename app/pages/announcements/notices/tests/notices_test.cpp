// The notices that open in the notice sheet: the bell's button label of an announcement,
// which buttons each notice shows (their keys and labels) and what they do, the bell item's
// announcement with its texts and offer, and the bell's announcement lookup on virtual time.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/checkout/keep/nopay_test_cart_link.h"
#include "app/pages/announcements/notices/announcement_notices.h"
#include "app/pages/announcements/notices/bell_button_label.h"
#include "app/pages/announcements/notices/bell_lookup.h"
#include "app/pages/announcements/notices/bell_notices.h"
#include "app/pages/announcements/notices/notice_offer_actions.h"
#include "app/pages/announcements/notices/notice_text.h"
#include "app/pages/announcements/sheet/notification_sheet.h"
#include "app/pages/announcements/testing/announcement_feed_test.h"
#include "app/services/notifications/checkout/shared_price_hint.h"
#include "app/services/notifications/inbox/announcements.h"
#include "app/services/notifications/opening/offers/notice_offer.h"
#include "app/services/pending_actions/change_ip_action.h"
#include "app/services/site/site_endpoint.h"
#include "app/utils/testing/app_screenshots.h"
#include "lib/json/json.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/testing/finder.h"

namespace korvel::app {
namespace {

using namespace announcement_testing;

// Fixes the texts and the date so that a test varies just the id, the slug and the button. With
// the default empty label and link the announcement has no button of its own.
json::Json springSale(int id, const std::string& slug, const std::string& ctaLabel = "", const std::string& ctaUrl = "") {
  return announcement_testing::announcementJson({.id = id,
                                                 .title = "Spring sale",
                                                 .body = "Half off this week.",
                                                 .publishedAt = "2026-03-01T08:00:00Z",
                                                 .slug = slug,
                                                 .kind = "promo",
                                                 .ctaLabel = ctaLabel,
                                                 .ctaUrl = ctaUrl});
}

// A signed-in account, its announcements feed on a fake backend (answered after `delay`),
// and a screen the notices open on.
class NoticesTest : public AnnouncementFeedTest {
 protected:
  bool shown(const std::string& k) { return find::byKey(key(k)).exists(); }
};

TEST_F(NoticesTest, TheBellsButtonLabelOfAnAnnouncement) {
  // The renewal case needs a link on the app's own site, so the address is built from the first
  // built-in origin instead of being written out.
  const std::string site = SiteEndpoint::builtInOrigins().front();
  struct Case {
    std::string label, link;
    std::optional<std::string> shown;
  };
  // A trailing bracket with a number in it is dropped, "(news)" is kept, and "(30% off)" stays
  // whole because nothing would be left without it. A blank label gives no button text at all. For
  // the order links the label is ignored and the text follows the link: trial=1 gives "Start free
  // trial", and a link without parameters gives "See plans".
  const Case cases[] = {
      {"Get 3 months (save 20%)", "https://example.test/offer", "Get 3 months"},
      {"(30% off)", "https://example.test/offer", "(30% off)"},
      {"Read more (news)", "https://example.test/offer", "Read more (news)"},
      {"   ", "https://example.test/offer", std::nullopt},
      {"Buy (2 for 1)", "korvelvpn://buy?trial=1", "Buy"},
      {"Renew (1 year)", site + "/en/account-page/subscriptions?renew_service=42", "Renew"},
      {"Try (7 days)", "korvelvpn://order?trial=1", "Start free trial"},
      {"Free (0 $)", "korvelvpn://order?plan=free", "Use the free plan"},
      {"Shared (3 seats)", "korvelvpn://order?plan=shared", noticeButtonLabel("notice_action_shared")},
      {"Buy now (now 10% off)", "korvelvpn://order", "See plans"},
  };
  const toolkit::l10n::Localizations& texts = *screen.texts();
  for (const Case& c : cases) {
    // Both sides are optionals, so the blank label passes only when no text is returned; an empty
    // string would fail.
    EXPECT_EQ(bellButtonLabel(announcementOf(springSale(1, "x", c.label, c.link)), texts), c.shown)
        << c.label << " " << c.link;
  }
}

TEST_F(NoticesTest, AnAnnouncementShowsAButtonForItsOwnActionOrAnOfferOfItsSlug) {
  EXPECT_TRUE(announcementHasButton(announcementOf(springSale(1, "spring", "Open", "https://example.test/"))));
  // A label without a link leads nowhere, so it does not count as a button.
  EXPECT_FALSE(announcementHasButton(announcementOf(springSale(1, "spring", "Open", ""))));
  // The slug may carry a further part after a dash: "-2026" still matches the offer, while
  // "webinar" merely begins with the same letters and must not.
  EXPECT_TRUE(announcementHasButton(announcementOf(springSale(1, "first-hour-trial-web-2026"))));
  EXPECT_FALSE(announcementHasButton(announcementOf(springSale(1, "first-hour-trial-webinar"))));
}

TEST_F(NoticesTest, EachBellNoticeShowsItsOneButton) {
  struct Case {
    const char* why;
    std::function<toolkit::async::Future<void>()> open;
    const char* buttonKey;
    const char* label;
  };
  const time::MicroTime when = at("2026-03-05T12:00:00Z");
  // The notices are wrapped in functions so that each opens inside the loop, after the one before
  // it has been closed.
  const std::vector<Case> cases = {
      {"support reply", [&] { return showSupportReplyNotice(*home, when, "We answered", "Support"); }, kNoticeSupportKey,
       "MY TICKETS"},
      {"change IP", [&] { return showChangeIpNotice(*home, when, "Blocked?", "4242", "Change IP"); }, kNoticeChangeIpKey,
       "CHANGE IP"},
      {"assistant", [&] { return showAgentConfirmNotice(*home, when, "Zel wants to", "agent_confirm_id:7", "bell", "Zel"); },
       kNoticeAgentConfirmKey, "CONFIRM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The future completes when the sheet closes, so the test cannot wait for it here; pumping the
    // frames brings the sheet up instead.
    c.open().ignore();
    screen.tester().pumpAndSettle();
    EXPECT_TRUE(shown(c.buttonKey));
    // The text is looked for inside the button, so the same words in the title or body do not
    // count. The labels are expected in capitals, as the button draws them.
    EXPECT_TRUE(find::descendant(find::byKey(key(c.buttonKey)), find::text(c.label)).exists());
    EXPECT_TRUE(find::text("March 5, 2026").exists());
    EXPECT_EQ(screen.tester().elements(find::byType<ui::OutlinedButton>()).size(), 0u) << "one filled button";
    // Without this the sheet of one case would still be there when the next case counts its
    // buttons.
    ui::Navigator::of(*home).pop();
    screen.tester().pumpAndSettle();
  }
  screen.expectCleanAssets();
}

TEST_F(NoticesTest, TheChangeIpButtonQueuesTheChangeForTheService) {
  showChangeIpNotice(*home, at("2026-03-05T12:00:00Z"), "Blocked?", "4242", "Change IP").ignore();
  screen.tester().pumpAndSettle();
  screen.tester().tap(find::byKey(key(kNoticeChangeIpKey)));
  screen.tester().pump(100ms);
  // Holds as soon as the sheet has left the tree or the navigator has nothing left to pop; either
  // one is enough.
  EXPECT_FALSE(shown(NotificationSheet::kKey) && ui::Navigator::of(*home).canPop()) << "the sheet closed";
  // The id given to the notice must arrive unchanged as the pending action, which is kept apart
  // from the sheet and can be read after it closed.
  EXPECT_EQ(ChangeIpAction::pending(), "4242");
}

TEST_F(NoticesTest, APlainNoticeHasNoButtonUnlessGivenOne) {
  bool ran = false;
  // The label alone must not bring up a button, because a tap on it would have nothing to run.
  showNotificationText(*home, "Body", "Title", {.actionLabel = "Pay", .kind = "reminder"}).ignore();
  screen.tester().pumpAndSettle();
  EXPECT_FALSE(shown(kNoticeSheetActionKey)) << "a label without onAction";
  ui::Navigator::of(*home).pop();
  screen.tester().pumpAndSettle();

  // The same label with a handler now shows the button, which proves that the handler made the
  // difference above.
  showNotificationText(*home, "Body", "Title",
                       {.actionLabel = "Pay", .onAction = [&ran](NoticeScreen) {
                          ran = true;
                          return toolkit::async::makeReadyFuture();
                        }})
      .ignore();
  screen.tester().pumpAndSettle();
  screen.tester().tap(find::byKey(key(kNoticeSheetActionKey)));
  screen.tester().pumpAndSettle();
  EXPECT_TRUE(ran);
}

TEST_F(NoticesTest, ABellItemsAnnouncementTakesTheItemsTextsAndTheOffersButtons) {
  // The first announcement has both a button of its own and a slug with an offer, so it shows
  // which of the two wins; the second has just its own button.
  load(json::Json::array({springSale(31, "first-hour-trial-web", "Open", "https://example.test/"),
                          springSale(32, "spring", "Get 3 months (save 20%)", "https://example.test/")}));
  const std::vector<Announcement> list = Announcements::items().value();
  // Stops the test here on a wrong count, since both elements are read below.
  ASSERT_EQ(list.size(), 2u);

  // The offer's buttons replace the announcement's own.
  showNotificationWithAnnouncement(*home, list[0], at("2026-03-05T12:00:00Z"), "  ", "Trial today").ignore();
  screen.tester().pumpAndSettle();
  // The bell item's title takes the place of the announcement's "Spring sale".
  EXPECT_TRUE(find::text("Trial today").exists());
  EXPECT_TRUE(find::text("Half off this week.").exists()) << "a blank body falls back to the announcement's";
  EXPECT_TRUE(shown("notice-action-trial"));
  // The announcement's own "Open" button must be gone, not shown next to the offer's.
  EXPECT_FALSE(shown(kNoticeSheetItemActionKey));
  // The whole list is compared, so a second read mark or any other post would fail as well.
  EXPECT_EQ(posts(), std::vector<std::string>{"/api/announcements/31/read"});
  ui::Navigator::of(*home).pop();
  screen.tester().pumpAndSettle();

  // Without an offer its own button shows, with the bell's label.
  showNotificationWithAnnouncement(*home, list[1], at("2026-03-05T12:00:00Z"), "Item body", "").ignore();
  screen.tester().pumpAndSettle();
  // The mirror of the first half: here the title is empty and falls back to the announcement's,
  // while the item's body is kept.
  EXPECT_TRUE(find::text("Spring sale").exists());
  EXPECT_TRUE(find::text("Item body").exists());
  EXPECT_TRUE(shown(kNoticeSheetItemActionKey));
  // The bell's label drops "(save 20%)" and the button draws the rest in capitals.
  EXPECT_TRUE(find::text("GET 3 MONTHS").exists());
}

TEST_F(NoticesTest, OpeningAnAnnouncementMarksItReadAndShowsItsOwnButton) {
  load(json::Json::array({springSale(40, "spring", "Open", "https://example.test/")}));
  openAnnouncement(*home, Announcements::items().value()[0]).ignore();
  screen.tester().pumpAndSettle();
  EXPECT_TRUE(shown(kNoticeSheetItemActionKey));
  EXPECT_TRUE(find::text("OPEN").exists()) << "its own label, unchanged";
  // Opening from the list posts one read mark, just as opening from the bell does.
  EXPECT_EQ(posts(), std::vector<std::string>{"/api/announcements/40/read"});
  // The list is fetched again, so this checks the mark in the store and not the copy handed to
  // openAnnouncement.
  EXPECT_FALSE(Announcements::items().value()[0].unread());
}

// The lines of "notice_action_tapped" and of the purchase entries opened, as logged.
std::vector<std::string> linesWith(const log::ScopedLogCapture& logs, const std::string& start) {
  std::vector<std::string> out;
  for (const std::string& line : logs.formatted()) {
    // The text may stand anywhere in the line, so whatever the log format puts in front of it does
    // not matter.
    if (line.find(start) != std::string::npos) out.push_back(line);
  }
  return out;
}

TEST_F(NoticesTest, AnOfferButtonReportsItsGoalAndOpensThePurchaseFormForIt) {
  struct Case {
    std::string key;
    std::optional<std::string> service;
    std::string goal;
    std::string target;
    std::string entry;  // a part of the purchase entry opened
  };
  // The key picks the offer and the goal picks the button in it. "free_upsell_nudge" comes twice
  // because its offer has both a trial and a shared button, each tapped in a notice of its own.
  // The renewal is the one case with a service, whose id must reach the purchase entry.
  const Case cases[] = {
      {"renewal_due_today", "123", "renewal", "renewal", "renew: true, service: 123"},
      {"free_upsell_nudge", std::nullopt, "trial", "trial_form", "PurchaseEntry(tab: personal, trial: true"},
      {"free_upsell_nudge", std::nullopt, "shared", "shared_form", "PurchaseEntry(tab: shared"},
      {"trial_reminder", std::nullopt, "free", "free_form", "PurchaseEntry(tab: free"},
      {"trial_ended_unpaid", std::nullopt, "plans", "order_form", "PurchaseEntry(tab: personal, trial: false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " " + c.goal);
    const std::optional<NoticeOffer> offer = noticeOfferFor(c.key, c.service);
    // An assertion, because the offer is dereferenced below.
    ASSERT_TRUE(offer);
    // The counts of exactly one line below hold per case only if the lines of the case before are
    // dropped.
    screen.logs().clear();
    showNoticeOffer(*home, at("2026-03-05T12:00:00Z"), "Body", *offer, "bell", "Title").ignore();
    screen.tester().pumpAndSettle();
    screen.tester().tap(find::byKey(key("notice-action-" + c.goal)));
    screen.tester().pumpAndSettle();
    const std::vector<std::string> tapped = linesWith(screen.logs(), "notice_action_tapped ");
    ASSERT_EQ(tapped.size(), 1u);
    // The fields are matched as one string, so their order counts too. The trial case, for
    // example, expects kind=trial goal=trial template=free_upsell_nudge source=bell
    // target=trial_form.
    EXPECT_NE(tapped[0].find("notice_action_tapped kind=" + c.goal + " goal=" + c.goal + " template=" + c.key +
                             " source=bell target=" + c.target),
              std::string::npos)
        << tapped[0];
    const std::vector<std::string> opened = linesWith(screen.logs(), "open from ");
    // One tap may open one form only; a second line would mean that the form was opened twice.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("open from notice: PurchaseEntry("), std::string::npos) << opened[0];
    // The trial and plans cases both use the personal tab, so only the trial flag in this part
    // tells them apart.
    EXPECT_NE(opened[0].find(c.entry), std::string::npos) << opened[0];
  }
}

TEST_F(NoticesTest, ATestDriveButtonOffersTheTestCartFirstAndFallsBackToThePurchaseForm) {
  // The three cases cover each way to the form: nobody to ask, a cart that takes over, and a test
  // drive that answers no.
  struct Case {
    std::string why;
    bool handler;
    bool cartShown;
    bool formOpened;
  } cases[] = {
      {"no test drive on the home screen", false, false, true},
      {"the test drive shows its cart", true, true, false},
      {"the test drive has no cart", true, false, true},
  };
  // One offer serves all the cases; only the behaviour of the test drive changes between them.
  const std::optional<NoticeOffer> offer = noticeOfferFor("nopay_expired_bg", std::nullopt);
  ASSERT_TRUE(offer);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<NopayTestCartRequest> asked;
    if (c.handler) {
      // The handler refers to the list of this round but copies the answer. It is shared state and
      // would outlive the list, so it has to be removed before the round ends.
      NopayTestCartLink::setHandler([&asked, shown = c.cartShown](NopayTestCartRequest request) {
        // The request is kept whole, since its fallback is called further down.
        asked.push_back(std::move(request));
        // The answer tells the button whether the cart was shown: true ends the tap, false lets
        // the purchase form open.
        return toolkit::async::makeReadyFuture(shown);
      });
    }
    screen.logs().clear();
    showNoticeOffer(*home, at("2026-03-05T12:00:00Z"), "Body", *offer, "push", "Title").ignore();
    screen.tester().pumpAndSettle();
    screen.tester().tap(find::byKey(key("notice-action-testShared")));
    screen.tester().pumpAndSettle();
    // Clears the shared handler, so that neither a later case nor another test reaches a list that
    // no longer exists.
    NopayTestCartLink::setHandler({});
    const std::vector<std::string> tapped = linesWith(screen.logs(), "notice_action_tapped ");
    ASSERT_EQ(tapped.size(), 1u);
    // The tap is reported with the test cart as its target in all three cases, even where the form
    // opens in the end, because the report goes out before the test drive is asked.
    EXPECT_NE(tapped[0].find("notice_action_tapped kind=testShared goal=testShared template=nopay_expired_bg source=push "
                             "target=test_cart"),
              std::string::npos)
        << tapped[0];
    if (c.handler) {
      ASSERT_EQ(asked.size(), 1u);
      // The flag comes from the goal: testShared asks for the shared cart.
      EXPECT_TRUE(asked[0].shared);
      EXPECT_EQ(asked[0].source, "notice_testShared");
      ASSERT_TRUE(asked[0].fallback) << "the cart may fall back to the purchase form";
    }
    const std::vector<std::string> opened = linesWith(screen.logs(), "open from ");
    // A shown cart must leave no form behind it; in the other two cases the form opens once.
    EXPECT_EQ(opened.size(), c.formOpened ? 1u : 0u);
    if (!opened.empty()) {
      EXPECT_NE(opened[0].find("open from notice: PurchaseEntry(tab: shared"), std::string::npos) << opened[0];
    }
    if (c.handler) {
      // In the case without a cart the form has already opened once, so the log is emptied to
      // count just what the fallback opens.
      screen.logs().clear();
      // The button's own work has finished by now, so this also proves that the fallback carries
      // its own screen and entry.
      asked[0].fallback().ignore();
      screen.tester().pumpAndSettle();
      EXPECT_EQ(linesWith(screen.logs(), "open from notice: PurchaseEntry(tab: shared").size(), 1u)
          << "the cart's fallback is the same purchase form";
    }
  }
}

TEST_F(NoticesTest, TheBellLookupSearchesTheListThenRefreshesOnce) {
  load(json::Json::array({springSale(50, "spring")}));
  std::optional<BellLookup> found;
  findAnnouncementForBell("spring").then([&found](const BellLookup& l) { found = l; }).ignore();
  // A pump without any time is enough when the slug is already in the list.
  screen.tester().pump();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->announcement->id(), 50);
  EXPECT_FALSE(found->failed);
  EXPECT_TRUE(fake->requests().empty()) << "found without a refresh";

  // Published meanwhile: the refresh brings it.
  feed.push_back(springSale(51, "summer"));
  found.reset();
  findAnnouncementForBell("summer").then([&found](const BellLookup& l) { found = l; }).ignore();
  // One second leaves the backend time to answer and stays below the lookup's limit of four
  // seconds.
  screen.tester().pump(1s);
  ASSERT_TRUE(found.has_value());
  ASSERT_TRUE(found->announcement.has_value());
  EXPECT_EQ(found->announcement->id(), 51);
  EXPECT_FALSE(found->failed);

  found.reset();
  findAnnouncementForBell("autumn").then([&found](const BellLookup& l) { found = l; }).ignore();
  screen.tester().pump(1s);
  ASSERT_TRUE(found.has_value());
  // A slug that is still unknown after a refresh that worked is an empty result and not a failure,
  // so the caller can tell it from a network error.
  EXPECT_FALSE(found->announcement.has_value());
  EXPECT_FALSE(found->failed);
}

TEST_F(NoticesTest, ASlowRefreshEndsTheLookupAfterFourSecondsAsFailed) {
  load(json::Json::array({springSale(50, "spring")}));
  // The answer comes long after the four-second limit, so the lookup has to end by its own timer.
  delay = 10s;
  std::optional<BellLookup> found;
  findAnnouncementForBell("summer").then([&found](const BellLookup& l) { found = l; }).ignore();
  // The two pumps bracket the limit: nothing at 3.9 seconds, the result at 4.1.
  screen.tester().pump(3900ms);
  EXPECT_FALSE(found.has_value()) << "still waiting";
  screen.tester().pump(200ms);
  ASSERT_TRUE(found.has_value());
  // Running out of time counts as failed, unlike a slug that was simply not found.
  EXPECT_TRUE(found->failed);
  EXPECT_FALSE(found->announcement.has_value());
  // Moves the time to 14.1 seconds, past the answer due at 10, so the late reply arrives while the
  // test is still running.
  screen.tester().pump(10s);
}

}  // namespace
}  // namespace korvel::app
