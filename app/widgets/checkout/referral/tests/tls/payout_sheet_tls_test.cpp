// The payout sheet against the local backend over TLS: a payout asked for closes the sheet
// answering true and lowers the backend's balance; a refusal shows the backend's text and
// keeps the sheet open for another try; a second tap while the request runs sends nothing.
// The backend answers in real time, the sheet's frames run on the tester's virtual clock.

#include <gtest/gtest.h>


#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/network_settle.h"
#include "app/widgets/checkout/referral/payout_sheet.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "testing/backend/service_api/billing/referral_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using korvel::testing::backend::ReferralRoutes;
using screen_testing::AppScreen;

ui::KeyRef key(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

class PayoutSheetTlsTest : public testing::SignedInTlsTest {
 protected:
  void TearDown() override {
    if (screen) {
      screen->tester().pumpWidget(ui::SizedBox::create({}));
      screen->tester().idle();
      screen.reset();
    }
    SignedInTlsTest::TearDown();
  }

  ReferralRoutes& referral() { return server->serviceApi().module<ReferralRoutes>(); }

  // Opens the sheet for the backend's summary on a screen of its own.
  toolkit::async::Future<std::optional<bool>> open() {
    screen = std::make_unique<AppScreen>(screen_testing::ScreenLook{"en", 1});
    MyAPI::hooks().translate = [texts = screen->texts()](std::string_view k) { return texts->tr(std::string(k)); };
    ui::BuildContext* at = nullptr;
    screen->show(ui::Builder::create({.builder = [&at](ui::BuildContext& context) {
      at = &context;
      return ui::SizedBox::create({});
    }}));
    std::optional<ReferralSummary> summary = ReferralSummary::fromJson(referral().summary());
    toolkit::async::Future<std::optional<bool>> closed = showReferralPayoutSheet(*at, *summary);
    screen->tester().pumpAndSettle();
    return closed;
  }

  // Runs the sheet's frames and the network together until done (a safety bound).
  bool settle(const std::function<bool()>& done) {
    return screen_testing::settleWithNetwork(screen->tester(), done, {.limit = std::chrono::seconds(30)});
  }

  void type(const char* field, const std::string& text) { screen->tester().enterText(ui::find::byKey(key(field)), text); }
  void submit() { screen->tester().tap(ui::find::byKey(key(detail::PayoutSheet::kSubmitKey))); }
  bool showsError() { return ui::find::byKey(key(detail::PayoutSheet::kErrorKey)).count() > 0; }

  std::unique_ptr<AppScreen> screen;
};

TEST_F(PayoutSheetTlsTest, ARequestedPayoutClosesTheSheetAndLowersTheBalance) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  referral().updateSummary({{"balance", 30.0}});
  toolkit::async::Future<std::optional<bool>> closed = open();
  type(detail::PayoutSheet::kAmountKey, "12,5");
  screen->tester().tap(ui::find::byKey(key(std::string(detail::PayoutSheet::kMethodKeyPrefix) + "crypto")));
  screen->tester().pump();
  type(detail::PayoutSheet::kDestinationKey, "  TXwallet123  ");
  submit();
  screen->tester().pump();
  EXPECT_EQ(ui::find::byKey(key(detail::PayoutSheet::kSubmitKey)).count(), 0) << "a loading indicator while it runs";
  ASSERT_TRUE(settle([&] { return closed.isReady(); }));
  EXPECT_EQ(closed.value(), std::optional<bool>(true));
  EXPECT_EQ(server->requestCount("POST", "/referral/payouts"), 1u);
  EXPECT_EQ(referral().summary()["balance"], 17.5);
  const json::Json sent = referral().payouts().at(0);
  EXPECT_EQ(sent["destination"], "TXwallet123");
  EXPECT_EQ(sent["method"], "crypto");
  EXPECT_EQ(sent["amount"], 12.5);
}

TEST_F(PayoutSheetTlsTest, ARefusalShowsItsTextAndTheSheetStaysForAnotherTry) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  toolkit::async::Future<std::optional<bool>> closed = open();
  type(detail::PayoutSheet::kAmountKey, "40");
  type(detail::PayoutSheet::kDestinationKey, "me@pay.test");
  submit();
  submit();  // a second tap while the request runs
  ASSERT_TRUE(settle([&] { return showsError(); }));
  EXPECT_EQ(server->requestCount("POST", "/referral/payouts"), 1u) << "the second tap sent nothing";
  const ui::Text& error =
      static_cast<const ui::Text&>(*ui::find::byKey(key(detail::PayoutSheet::kErrorKey)).evaluate().at(0)->widget());
  EXPECT_EQ(error.props.data, screen->texts()->tr("referral_payout_no_balance"));
  EXPECT_FALSE(closed.isReady());

  type(detail::PayoutSheet::kAmountKey, "25");
  submit();
  ASSERT_TRUE(settle([&] { return closed.isReady(); }));
  EXPECT_EQ(closed.value(), std::optional<bool>(true));
  EXPECT_EQ(referral().summary()["balance"], 0.0);
}

}  // namespace
}  // namespace korvel::app
