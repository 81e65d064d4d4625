// The service history page over real TLS against the local backend: the groups in their
// order with each card's controls, the cached list shown at once and kept when a reload
// fails, the error panel of a failed first load and its retry, deleting a pending order
// (declined and confirmed, with its events), restoring a cancelled service, paying a pending
// order (its form, the busy card, the reload), a switch of language, the timeline, and
// screenshots in English and Arabic, narrow and wide
// (test_output/screens/service_history[_expanded]_<narrow|wide>_<look>.png).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pages/service_history/tests/tls/service_history_world.h"
#include "app/pages/settings/change_location/change_location_page.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/quality/tests/recorded_events.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/services/key_event.h"
#include "testing/backend/route_fault.h"

namespace korvel::app {
namespace {

using namespace history_testing;
using korvel::testing::backend::RouteFault;

// The fixture's historyRequests() counts requests to this same path with a literal of its own, so
// a changed route has to be changed in both.
constexpr const char* kRoute = "/services/history";

// SetUp clears the history cache and makes a new world, so a test's first open has to get its list
// from the backend.
class ServiceHistoryPageTlsTest : public ServiceHistoryTlsTest {
 protected:
  // Waits for both conditions, because a cached card can be on the screen while the reload is
  // still running. The function returns void since gtest's ASSERT macros need that.
  void openLoaded(ServiceHistoryWorld& w) {
    w.open({});
    ASSERT_TRUE(w.settle([&] { return w.shows("service-history-9031") && !w.page()._loading; }));
  }
  // The account's events of that name, once everything sent before is written.
  std::vector<json::Json> events(const std::string& name) {
    // Without this wait the exact counts in the tests could be read before the last event has
    // arrived. The marker goes under a name of its own and does not add to them.
    const toolkit::async::Future<void> marker = AppActionEvents::record("flush_marker");
    EXPECT_TRUE(world().settle([&] { return marker.isReady(); }));
    return recorded.named("account_" + kOwner, name);
  }
  // Covers the two button types that the card uses: filled for pay, renew and restore, outlined
  // for delete. A key on some other widget adds a failure as well as returning false, so an
  // EXPECT_FALSE on it cannot pass by mistake.
  bool enabled(const std::string& button) {
    const ui::Finder found = find::byKey(key(button));
    const ui::Widget& widget = *found.first().evaluate().at(0)->widget();
    if (auto* filled = dynamic_cast<const ui::FilledButton*>(&widget)) return filled->enabled();
    if (auto* outlined = dynamic_cast<const ui::OutlinedButton*>(&widget)) return outlined->enabled();
    ADD_FAILURE() << button << " is no button";
    return false;
  }
  app::testing::RecordedEvents recorded;
};

TEST_F(ServiceHistoryPageTlsTest, GroupsInTheirOrderWithEachCardsControls) {
  openLoaded(world());
  // Suspended, active (the account's present services), pending, cancelled.
  const std::vector<std::string> groups = {"suspended", "active", "pending", "deleted"};
  // Starts at 1, so the heading of the suspended group is not looked up; that group is covered by
  // the position of its card 1101 further down.
  for (std::size_t i = 1; i < groups.size(); ++i) {
    SCOPED_TRACE(groups[i]);
    world().ensureVisible("service-history-group-service_history_group_" + groups[i]);
    ASSERT_TRUE(world().shows("service-history-group-service_history_group_" + groups[i]));
  }
  EXPECT_FALSE(world().shows("service-history-group-service_history_group_unknown")) << "a group without items";
  // Both tops are read without a scroll in between, so they can be compared: a smaller value means
  // higher on the page.
  EXPECT_LT(world().top("service-history-1101"), world().top("service-history-group-service_history_group_active"));

  // The pending order of its own: pay, an enabled delete, "ordered" as its first date.
  world().ensureVisible("service-history-9031");
  EXPECT_TRUE(world().shows("service-history-pay-9031"));
  EXPECT_TRUE(enabled("service-history-delete-9031"));
  // The search is confined to this card, since other cards may carry the same labels. A pending
  // item gets "service_order_created" in place of "service_date_added" and no paid-until cell.
  EXPECT_TRUE(find::descendant(find::byKey(key("service-history-9031")), find::text(world().tr("service_order_created")))
                  .exists());
  EXPECT_FALSE(find::descendant(find::byKey(key("service-history-9031")), find::text(world().tr("service_date_paid_until")))
                   .exists());
  // The suspended service: renew and an enabled delete (the backend did not say).
  world().ensureVisible("service-history-1101");
  EXPECT_TRUE(world().shows("service-history-renew-1101"));
  EXPECT_TRUE(enabled("service-history-delete-1101"));
  EXPECT_FALSE(world().shows("service-history-delete-note-1101"));
  // The cancelled services: one restorable with its end reason, one without either.
  world().ensureVisible("service-history-9032");
  EXPECT_TRUE(enabled("service-history-restore-9032"));
  EXPECT_TRUE(find::descendant(find::byKey(key("service-history-reason-9032")),
                               find::text(world().tr("service_end_reason.canceled_by_customer")))
                  .exists());
  EXPECT_TRUE(find::descendant(find::byKey(key("service-history-status-9032")),
                               find::text(world().tr("service_status_canceled")))
                  .exists());
  EXPECT_TRUE(world().shows("service-history-ip-9032"));
  world().ensureVisible("service-history-901");
  EXPECT_FALSE(world().shows("service-history-restore-901"));
  EXPECT_FALSE(world().shows("service-history-reason-901")) << "\"expired\" is no known end reason";
}

TEST_F(ServiceHistoryPageTlsTest, TheCachedListShowsAtOnceAndStaysWhenTheReloadFails) {
  openLoaded(world());
  // The cache is a singleton outside the page and outlives it, so the second open starts with the
  // list that the first one stored.
  world().close();
  ASSERT_FALSE(world().isOpen());

  server->setFault("GET", kRoute, RouteFault{.status = 500});
  // Taken before the page opens, so the wait below can tell the new request from the one
  // openLoaded() made. Without the count, a _loading that is not yet set could end the wait at
  // once.
  const std::size_t before = historyRequests();
  world().open({});
  // Checked without settle(): open() has drawn the first frame and no answer has been waited for,
  // so the card has to come from the cache.
  EXPECT_TRUE(world().shows("service-history-9031")) << "the cached list on the first frame";
  ASSERT_TRUE(world().settle([&] { return historyRequests() > before && !world().page()._loading; }));
  EXPECT_TRUE(world().shows("service-history-9031"));
  EXPECT_FALSE(world().shows("service-history-error"));
  EXPECT_FALSE(world().page()._failureNotice.has_value());
}

TEST_F(ServiceHistoryPageTlsTest, SwitchingTheLanguageReloadsInTheNewLanguage) {
  openLoaded(world());
  EXPECT_EQ(history().languages(), std::vector<std::string>{"en"});
  // The navigator and its pages stay the same and just the texts above them change, so the page
  // itself has to notice the new language and ask again.
  world().switchLanguage("de");
  ASSERT_TRUE(world().settle([&] { return history().languages().size() == 2 && !world().page()._loading; }));
  EXPECT_EQ(history().languages().back(), "de");
  EXPECT_EQ(world().page()._language, std::optional<std::string>("de"));
  EXPECT_TRUE(world().shows("service-history-9031"));
  EXPECT_TRUE(world().isOpen()) << "the page stayed";
}

TEST_F(ServiceHistoryPageTlsTest, AFailedFirstLoadShowsTheErrorPanelAndRetryLoads) {
  // Fails once, so that the retry below reaches the normal answer. With the cache empty there is
  // no list to fall back on, which is what brings the panel.
  server->setFault("GET", kRoute, RouteFault{.status = 500, .times = 1});
  world().open({});
  ASSERT_TRUE(world().settle([&] { return world().shows("service-history-error"); }));
  EXPECT_TRUE(world().showsText(world().tr("service_history_error")));
  ASSERT_TRUE(world().settle([&] {
    return std::any_of(world().reports.notices.begin(), world().reports.notices.end(),
                       [](const NoticeReport& n) { return n.reason == "service_history_load_failed"; });
  })) << "the panel is reported as a shown notice";

  world().tap("service-history-retry");
  ASSERT_TRUE(world().settle([&] { return world().shows("service-history-9031"); }));
  EXPECT_FALSE(world().shows("service-history-error"));
}

TEST_F(ServiceHistoryPageTlsTest, DeletingAPendingOrderAsksFirstThenDeletesAndReloads) {
  openLoaded(world());
  // Declined: no request, the service kept.
  world().tap("service-history-delete-9031");
  world().advance(std::chrono::milliseconds(300));
  ASSERT_TRUE(world().shows("pending-order-delete-confirm-9031"));
  // The service is busy from the moment the dialog opens, not just while a request runs; that is
  // what disables the card's delete button behind it.
  EXPECT_TRUE(world().page()._busyIds.contains("9031"));
  EXPECT_FALSE(enabled("service-history-delete-9031")) << "a second tap opens no second dialog";
  // Escape closes the dialog without an answer, which counts as declining. The report still goes
  // out, with "kept" set to true.
  world().tester().sendKeyEvent(ui::LogicalKey::escape);
  world().advance(std::chrono::milliseconds(300));
  EXPECT_FALSE(world().shows("pending-order-delete-confirm-9031"));
  EXPECT_EQ(server->requestCount("POST", "/services/9031/delete-pending"), 0u);
  EXPECT_FALSE(world().page()._busyIds.contains("9031"));
  std::vector<json::Json> submitted = events("pending_order_hide_submitted");
  ASSERT_EQ(submitted.size(), 1u);
  EXPECT_EQ(submitted[0]["props"]["kept"], true);
  EXPECT_EQ(submitted[0]["props"]["service_id"], "9031");

  // Confirmed: the request, the message, the list without it.
  const std::size_t loads = historyRequests();
  world().tap("service-history-delete-9031");
  world().advance(std::chrono::milliseconds(300));
  world().tap("pending-order-delete-confirm-9031");
  ASSERT_TRUE(world().settle([&] { return historyRequests() > loads && !world().shows("service-history-9031"); }));
  EXPECT_EQ(server->requestCount("POST", "/services/9031/delete-pending"), 1u);
  EXPECT_TRUE(world().showsText(world().tr("pending_order_deleted")));
  EXPECT_FALSE(world().page()._busyIds.contains("9031"));
  submitted = events("pending_order_hide_submitted");
  // The events add up over the test: index 0 is the declined try and index 1 the confirmed one,
  // which carries "ok". Both taps opened a dialog, hence two "opened" events.
  ASSERT_EQ(submitted.size(), 2u);
  EXPECT_EQ(submitted[1]["props"]["ok"], true);
  EXPECT_EQ(events("pending_order_hide_opened").size(), 2u);
}

TEST_F(ServiceHistoryPageTlsTest, AFailedDeleteSaysSoAndStillReloads) {
  openLoaded(world());
  // The queued answer is used for the next delete-pending request, so the backend refuses with 409
  // and keeps the order in its history. Its message is what the user gets to read.
  serviceRoutes().queueAnswer("delete-pending",
                              {409, json::Json{{"status", "error"}, {"message", "The order is being paid"}}});
  const std::size_t loads = historyRequests();
  world().tap("service-history-delete-9031");
  world().advance(std::chrono::milliseconds(300));
  world().tap("pending-order-delete-confirm-9031");
  ASSERT_TRUE(world().settle([&] { return historyRequests() > loads && !world().page()._loading; }));
  EXPECT_TRUE(world().showsText("The order is being paid"));
  EXPECT_TRUE(world().shows("service-history-9031")) << "the backend kept it";
  const std::vector<json::Json> submitted = events("pending_order_hide_submitted");
  ASSERT_EQ(submitted.size(), 1u);
  EXPECT_EQ(submitted[0]["props"]["ok"], false);
  EXPECT_EQ(submitted[0]["props"]["error"], "status");
}

TEST_F(ServiceHistoryPageTlsTest, RestoringACancelledServiceMovesItToTheActiveGroup) {
  openLoaded(world());
  world().tap("service-history-restore-9032");
  // Draws a single frame, so the busy mark is checked before settle() lets the answer in.
  world().tester().pump();
  EXPECT_TRUE(world().page()._busyIds.contains("9032"));
  // The card builds its restore button from the item's data and not from the busy mark, so a
  // missing button means that the reloaded item has arrived.
  ASSERT_TRUE(world().settle([&] {
    return world().shows("service-history-9032") && !world().shows("service-history-restore-9032") &&
           !world().page()._loading;
  }));
  EXPECT_EQ(server->requestCount("POST", "/services/9032/restore"), 1u);
  EXPECT_TRUE(world().showsText(world().tr("service_history_restored")));
  EXPECT_TRUE(find::descendant(find::byKey(key("service-history-status-9032")),
                               find::text(world().tr("service_status_active")))
                  .exists());
  EXPECT_TRUE(world().page()._busyIds.empty());
}

TEST_F(ServiceHistoryPageTlsTest, PayingOpensThePendingOrderAndReloadsWhenItCloses) {
  openLoaded(world());
  world().tap("service-history-pay-9031");
  ASSERT_TRUE(world().settle([&] { return world().page()._busyIds.contains("9031"); }));
  ASSERT_TRUE(world().settle([&] { return find::byType<ChangeLocationPage>().count() > 0; }))
      << "the pending order's form";
  world().advance(std::chrono::milliseconds(400));
  // Counted after the form is open and before it closes, so the reload waited for below comes from
  // the closing. Popping the form without paying is enough to bring it.
  const std::size_t loads = historyRequests();
  world().navigator().pop();
  ASSERT_TRUE(world().settle([&] {
    return historyRequests() > loads && !world().page()._loading && world().page()._busyIds.empty();
  }));
  world().advance(std::chrono::milliseconds(400));
  EXPECT_TRUE(world().shows("service-history-pay-9031"));
}

TEST_F(ServiceHistoryPageTlsTest, TheTimelineOpensNewestFirst) {
  openLoaded(world());
  world().ensureVisible("service-history-events-9032");
  EXPECT_TRUE(world().showsText(world().tr("service_events_show", {{"count", "3"}})));
  world().tap("service-history-events-9032");
  world().tester().pump();
  EXPECT_TRUE(world().showsText(world().tr("service_events_hide")));
  // Opening the timeline makes the card taller, so it is scrolled into view again before the rows
  // are measured.
  world().ensureVisible("service-history-events-9032");
  const ui::Finder timeline = find::byKey(key("service-history-timeline-9032"));
  const double cancelled =
      world().tester().getRect(find::descendant(timeline, find::text(world().tr("service_event.canceled")))).top;
  const double created =
      world().tester().getRect(find::descendant(timeline, find::text(world().tr("service_event.created")))).top;
  EXPECT_LT(cancelled, created) << "the newest event on top";
}

TEST_F(ServiceHistoryPageTlsTest, Screens) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const char* language : {"en", "ar"}) {
    for (ui::Size size : {kNarrow, kWide}) {
      SCOPED_TRACE(std::string(language) + (size.width > kNarrow.width ? " wide" : " narrow"));
      // Each look starts as a first load; otherwise the list cached under the look before would be
      // shown first.
      ServiceHistoryCache::instance().clear();
      ServiceHistoryWorld& w = useWorld({language, 1}, size);
      openLoaded(w);
      w.screenshot("service_history");
      w.tap("service-history-events-9032");
      w.ensureVisible("service-history-9032");
      w.screenshot("service_history_expanded");
      w.screen().expectCleanAssets();
    }
  }
}

}  // namespace
}  // namespace korvel::app
