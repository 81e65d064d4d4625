// The assistant's transactions page in the widget tester against the local HTTPS backend over
// real TLS: the progress indicator, the list of payments (screenshots in English and
// Arabic), an empty history, a failure without a retry, and one request for all rebuilds.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/features/assistant/transactions/zel_transactions_page.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/network_settle.h"
#include "app/widgets/notice_impression.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "testing/backend/core/story_dates.h"
#include "testing/backend/service_api/billing/transaction_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using korvel::testing::backend::RouteFault;
using korvel::testing::backend::TransactionRoutes;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

// A test calls open() to put the page on a screen and settle() to wait for the backend's answer.
// Notices reported meanwhile collect in `notices`, which is not cleared between two open() calls
// of one test.
class ZelTransactionsPageTlsTest : public app::testing::SignedInTlsTest {
 protected:
  // The page is swapped for an empty box while its tester still exists, so it is taken down before
  // the screen goes and before the base class ends its part. The screen may be null here, since
  // tests that open several pages reset it themselves.
  void TearDown() override {
    if (screen) {
      screen->tester().pumpWidget(ui::SizedBox::create({}));
      screen->tester().idle();
      screen.reset();
    }
    // The installed reporter captures this fixture, so it must not stay registered after the
    // fixture is gone.
    NoticeReports::setReporter(previousReporter);
    SignedInTlsTest::TearDown();
  }

  TransactionRoutes& history() { return server->serviceApi().module<TransactionRoutes>(); }

  // The reporter and the translation hook are in place before the page is shown. Because the
  // reporter found here is saved, it must be restored before another open(); otherwise this
  // fixture's own lambda would be saved as the previous one.
  void open(ScreenLook look = {"en", 1}) {
    previousReporter = NoticeReports::setReporter([this](const NoticeReport& r) { notices.push_back(r); });
    screen = std::make_unique<AppScreen>(look, ui::Size{400, 600});
    MyAPI::hooks().translate = [texts = screen->texts()](std::string_view k) { return texts->tr(std::string(k)); };
    screen->show(ZelTransactionsPage::create({}));
  }
  // The answers come over a real connection, so the wait is bounded by 30 seconds; a false result
  // means that the condition was not met.
  bool settle(const std::function<bool()>& done) {
    return screen_testing::settleWithNetwork(screen->tester(), done, {.limit = std::chrono::seconds(30)});
  }
  bool shows(const char* k) { return find::byKey(ui::ValueKey<std::string>::make(k)).exists(); }
  bool showsText(const std::string& text) { return find::text(text).exists(); }
  std::string tr(const std::string& k) { return screen->texts()->tr(k); }
  // Counts every request recorded for this route, so tests compare two counts to see whether
  // something new was sent.
  int historyRequests() {
    int n = 0;
    for (const auto& r : server->requests()) n += r.route == "/transactions/history" ? 1 : 0;
    return n;
  }

  std::unique_ptr<AppScreen> screen;
  std::vector<NoticeReport> notices;
  NoticeReports::Reporter previousReporter;
};

TEST_F(ZelTransactionsPageTlsTest, ThePaymentsAreListedAndPhotographed) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : {ScreenLook{"en", 1}, ScreenLook{"ar", 1}}) {
    open(look);
    // Checked before anything waits for the network, while the answer is still outstanding.
    EXPECT_TRUE(shows(ZelTransactionsPage::kLoadingKey)) << look.name() << ": a progress indicator while it loads";
    ASSERT_TRUE(settle([&] { return shows(ZelTransactionsPage::kListKey); })) << look.name();
    EXPECT_TRUE(showsText(tr("zel_prompt_payments")));
    EXPECT_TRUE(showsText("9.99 USD"));
    EXPECT_TRUE(showsText(korvel::testing::backend::StoryDates(server->settings()).at(-2, "T10:15:00Z")))
        << "the payment two days before the backend's start day";
    EXPECT_TRUE(showsText("payment \u00B7 paid"));
    EXPECT_TRUE(showsText("refund \u00B7 refunded"));
    // Frames and images are settled first so that the screenshot does not catch a half-finished
    // state.
    screen->tester().pumpAndSettle();
    screen->waitForImages();
    screen->screenshot("zel_transactions_page");
    screen->expectCleanAssets();
    // Takes the first page down in the same order as TearDown and restores the reporter, ready for
    // open() in the next language.
    screen->tester().pumpWidget(ui::SizedBox::create({}));
    screen.reset();
    NoticeReports::setReporter(previousReporter);
  }
}

TEST_F(ZelTransactionsPageTlsTest, AnEmptyHistoryAndAFailureShowTheirTextsInPlaceOfTheList) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // The history is replaced before open(), because the page asks for it when it is shown.
  history().setHistory(json::Json::array());
  open();
  ASSERT_TRUE(settle([&] { return shows(ZelTransactionsPage::kEmptyKey); }));
  EXPECT_TRUE(showsText(tr("zel_no_transactions")));
  screen->tester().pumpWidget(ui::SizedBox::create({}));
  screen.reset();
  NoticeReports::setReporter(previousReporter);

  // The body carries its own message so that the test can tell the server's text from the
  // translated one.
  server->setRoute("GET", "/transactions/history", R"({"status": "error", "message": "History is resting"})", 500);
  open({"ar", 1});
  ASSERT_TRUE(settle([&] { return shows(ZelTransactionsPage::kFailedKey); }));
  EXPECT_TRUE(showsText(tr("zel_unavailable")));
  EXPECT_FALSE(showsText("History is resting")) << "the failure's own text is not shown";
  screen->tester().pumpAndSettle();
  screen->screenshot("zel_transactions_page_failed");
  ASSERT_FALSE(notices.empty()) << "the failure text is reported once seen";
  // The notice names the translation key, so its reason is the same in Arabic as in English.
  EXPECT_EQ(notices.back().reason, "zel_unavailable");
  EXPECT_EQ(notices.back().presentation, "inline");
}

TEST_F(ZelTransactionsPageTlsTest, OneRequestForTheLifeOfThePageAndNoRetryAfterAFailure) {
  server->setFault("GET", "/transactions/history", RouteFault{.status = 502, .times = -1});
  open();
  ASSERT_TRUE(settle([&] { return shows(ZelTransactionsPage::kFailedKey); }));
  // Taken as a baseline once the failure shows; what matters below is that the count does not
  // grow.
  const int asked = historyRequests();
  EXPECT_GE(asked, 1);
  // Rebuilds (a new widget for the same page, time passing) reuse the request.
  screen->show(ZelTransactionsPage::create({}));
  // The condition is never met, so this waits out the two seconds and gives an unwanted second
  // request time to reach the server.
  screen_testing::settleWithNetwork(screen->tester(), [] { return false; }, {.limit = std::chrono::seconds(2)});
  // Moves the tester five minutes on, so that a retry waiting on a timer would come due.
  screen->tester().pump(std::chrono::minutes(5));
  EXPECT_EQ(historyRequests(), asked) << "no retry, no second request";
  EXPECT_TRUE(shows(ZelTransactionsPage::kFailedKey));
}

}  // namespace
}  // namespace korvel::app
