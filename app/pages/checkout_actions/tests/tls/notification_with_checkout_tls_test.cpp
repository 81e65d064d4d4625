// A notice with its checkout button, as the root state's presenter shows it, against the
// local HTTPS backend over real TLS in the widget tester: the pending order the notice names
// (by invoice before service) gives the pay button with its amount and reopens that order;
// an order no longer pending gives no button; a notice about plans, the free tier or a
// trial opens its purchase entry; and the lookups answer read-and-found, read-and-absent and
// not read.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/main/root/my_app_services.h"
#include "app/pages/announcements/sheet/notification_sheet.h"
#include "app/pages/checkout_actions/notification_with_checkout.h"
#include "app/pages/checkout_actions/pending_order_openers.h"
#include "app/pages/checkout_actions/pending_order_target.h"
#include "app/pages/settings/change_location/tests/tls/change_location_world.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/checkout/checkout_action.h"
#include "app/services/locations/full_package_list.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "lib/log/capture.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "testing/backend/service_api/catalogue_routes.h"
#include "testing/backend/service_api/order_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

using namespace change_location_testing;
using korvel::testing::backend::CatalogueRoutes;
using korvel::testing::backend::OrderRoutes;
namespace find = toolkit::ui::find;

// The amount has five decimals on purpose: a label that shows 12.35 proves that the price was
// rounded for display and not copied from the reply.
json::Json pending(const std::string& invoice, const std::string& service) {
  return json::Json{{"invoice_id", invoice}, {"service_id", service}, {"amount", "12.34567"}, {"currency", "EUR"},
                    {"term_months", 1},      {"group_id", "de"}};
}

// Runs the presenter against the local backend with two pending orders. A test calls show, waits
// for the sheet, taps its button and then reads the top route or the captured log. The future kept
// in shown lets TearDown confirm that the presentation completed.
class NotificationWithCheckoutTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    // When the base fixture is not active, nothing below is built, and TearDown tests the same
    // flag before it touches the world.
    if (!active) return;
    server->serviceApi().module<CatalogueRoutes>().setCatalogue(catalogue());
    // A package list cached by an earlier test would hide the catalogue just set.
    forgetCachedFullPackageListForTesting();
    // Invoice and service ids differ within and between the orders, so a match on the wrong field
    // or the wrong order shows up in the result.
    orders().setPendingOrders(json::Json::array({pending("501", "61"), pending("502", "62")}));
    // A key without an entry comes back as itself, so a missing text is visible in the sheet
    // instead of blank.
    MyAPI::hooks().translate = [](std::string_view key) {
      static const std::map<std::string, std::string, std::less<>> texts = {
          {"pending_order_button_price", "Pay {}"}, {"pending_order_button", "Continue payment"},
          {"notice_action_plans", "See plans"}, {"notice_action_free", "Use the free plan"}};
      const auto it = texts.find(key);
      return it != texts.end() ? it->second : std::string(key);
    };
    // The root state's wiring installs the presenter and the purchase entry's opener.
    services = defaultMyAppServices();
    // The trial offer reads the tunnel's state.
    controller.emplace();
    world = std::make_unique<ChangeLocationWorld>();
  }
  void TearDown() override {
    if (active) {
      // Popping down to the first route closes the sheet and the pages above it, which is what
      // lets shown complete. The wait needs the world to drive it, so the world is destroyed only
      // afterwards.
      world->navigator().popUntil([](const toolkit::ui::Route& r) { return r.isFirst(); });
      // A test that presented no notice leaves the future without a state to wait for.
      if (shown.valid()) {
        EXPECT_TRUE(world->settle([&] { return shown.isReady(); }));
      }
      world.reset();
      controller.reset();
      MyAPI::hooks().translate = nullptr;
      forgetCachedFullPackageListForTesting();
    }
    SignedInTlsTest::TearDown();
  }

  OrderRoutes& orders() { return server->serviceApi().module<OrderRoutes>(); }
  // Overwrites the body and title, so callers give just the fields that decide the button. It
  // returns at once, and the sheet appears while the world settles.
  void show(CheckoutNotification n) {
    n.body = "Your order is waiting";
    n.title = "Unpaid order";
    shown = showNotificationWithCheckout(world->navigator().context(), std::move(n));
  }
  bool sheetShown() { return world->settle([&] { return world->shows(NotificationSheet::kKey); }); }
  bool hasButton() { return world->shows(kNoticeSheetActionKey); }
  // Buttons show their labels in capitals.
  bool says(const std::string& text) {
    std::string upper = text;
    // The cast matters because toupper is undefined for a negative char, which bytes outside ASCII
    // can be.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return !world->tester.elements(find::text(text)).empty() || !world->tester.elements(find::text(upper)).empty();
  }
  template <class T>
  T settled(toolkit::async::Task<T> task) {
    // Turns the lookup into a future and drives the world until it is ready, since a plain wait
    // here would stop the very loop that has to finish the request.
    toolkit::async::Future<T> f = task.future();
    EXPECT_TRUE(world->settle([&] { return f.isReady(); }));
    return f.value();
  }
  std::string top() { return world->navigator().currentRoute()->settings().name; }
  void tapButton() {
    world->tester.tap(find::byKey(key(kNoticeSheetActionKey)));
    world->tester.pump();
  }

  MyAppServices services;
  std::optional<testing::ScopedConnectionState> controller;
  std::unique_ptr<ChangeLocationWorld> world;
  toolkit::async::Future<void> shown;
  log::ScopedLogCapture logs;
};

// Invoice 501 and service 62 belong to different orders, so reopening 501 proves that the invoice
// is looked up first. The blanks around 501 must be trimmed, or the exact comparison would find
// nothing.
TEST_F(NotificationWithCheckoutTlsTest, TheNamedOrderGivesThePayButtonThatReopensIt) {
  // Both ids: the invoice decides.
  show({.categoryName = "checkout", .payload = "checkout", .kind = "push", .serviceId = std::string("62"),
        .invoiceId = std::string(" 501 ")});
  ASSERT_TRUE(sheetShown());
  EXPECT_TRUE(says("Pay 12.35 EUR"));
  tapButton();
  ASSERT_TRUE(world->settle([&] { return top() == kPendingOrderFormRoute; }));
  // The source in this event is the notice's kind, here push.
  EXPECT_TRUE(logs.containsFragment("notice_action_tapped kind=order source=push by=invoice"));
  // The props are read from the page that was pushed, so this checks the order that really arrived
  // there.
  const ChangeLocationPageProps& page = world->tester.widget<ChangeLocationPage>(find::byType<ChangeLocationPage>()).props;
  ASSERT_TRUE(page.pendingOrder);
  EXPECT_EQ(page.pendingOrder->invoiceId, "501");
}

TEST_F(NotificationWithCheckoutTlsTest, ByServiceWhenNoInvoiceIsNamed) {
  // Service 62 belongs to the second order, so the match cannot come from simply taking the first
  // one in the list.
  show({.categoryName = "checkout", .payload = "checkout", .kind = "bell", .serviceId = std::string("62")});
  ASSERT_TRUE(sheetShown());
  tapButton();
  ASSERT_TRUE(world->settle([&] { return top() == kPendingOrderFormRoute; }));
  EXPECT_TRUE(logs.containsFragment("notice_action_tapped kind=order source=bell by=service"));
  EXPECT_EQ(world->tester.widget<ChangeLocationPage>(find::byType<ChangeLocationPage>()).props.pendingOrder->invoiceId,
            "502");
}

TEST_F(NotificationWithCheckoutTlsTest, AnOrderNoLongerPendingGivesNoButton) {
  // The list is read but holds no invoice 999. That gives a sheet without a button, not the button
  // of an unfinished checkout, which is kept for a failed lookup.
  show({.categoryName = "checkout", .payload = "checkout", .kind = "push", .invoiceId = std::string("999")});
  ASSERT_TRUE(sheetShown());
  EXPECT_TRUE(says("Your order is waiting"));
  EXPECT_FALSE(hasButton());
}

TEST_F(NotificationWithCheckoutTlsTest, APlansNoticeOpensItsPurchaseEntry) {
  // No invoice or service is named, and the catalog payload leads to the plans button.
  show({.categoryName = "onboarding", .payload = "catalog", .kind = "reminder", .local = true});
  ASSERT_TRUE(sheetShown());
  EXPECT_TRUE(says("See plans"));
  tapButton();
  ASSERT_TRUE(world->settle([&] { return top() == "Purchase entry order"; }));
  EXPECT_TRUE(logs.containsFragment("notice_action_tapped kind=plans source=reminder"));
  // Two events name two sources: the tap reports the notice's kind, reminder, while the purchase
  // entry reports notice.
  EXPECT_TRUE(logs.containsFragment("purchase_entry_opened source=notice route=order"));
}

TEST_F(NotificationWithCheckoutTlsTest, TheLookupsTellFoundAbsentAndNotRead) {
  const PendingOrderTarget found = settled(pendingOrderForInvoice("502", "en"));
  EXPECT_TRUE(found.readOk);
  ASSERT_TRUE(found.order);
  EXPECT_EQ(found.order->serviceId, "62");
  EXPECT_EQ(settled(pendingOrderForService("61", "en")).order->invoiceId, "501");
  // "6" is the start of both service ids, 61 and 62, yet matches neither. The list was read, so
  // the answer is (true, none).
  EXPECT_EQ(settled(pendingOrderForService("6", "en")), (PendingOrderTarget{true, std::nullopt}));
  // Three lookups make three requests, so the pending list is not cached between them.
  EXPECT_EQ(server->requestCount("GET", "/orders/pending"), 3u);
}

TEST_F(NotificationWithCheckoutTlsTest, ALookupThatCannotReadTheListSaysSo) {
  // Signed out the list is not read.
  MyAPI::reset();
  // The default target is (false, none), which the comparison tells apart from the (true, none) of
  // an absent order.
  EXPECT_EQ(settled(pendingOrderForInvoice("502", "en")), (PendingOrderTarget{}));
  EXPECT_EQ(settled(pendingOrderForService("61", "en")), (PendingOrderTarget{}));
}

TEST(CheckoutActionLabelsTest, TheLabelOfEachTargetAndCheckout) {
  MyAPI::hooks().translate = [](std::string_view key) { return "<" + std::string(key) + ">"; };
  EXPECT_EQ(noticeActionLabel(NoticeTargetKind::free), "<notice_action_free>");
  EXPECT_EQ(noticeActionLabel(NoticeTargetKind::trial), "<notice_action_trial>");
  EXPECT_EQ(noticeActionLabel(NoticeTargetKind::plans), "<notice_action_plans>");
  // An order target has no label of its own here and takes the plans text.
  EXPECT_EQ(noticeActionLabel(NoticeTargetKind::order), "<notice_action_plans>");
  // The free trial wins even though a price is given.
  EXPECT_EQ(pendingCheckoutLabel({.price = std::string("9.99 USD"), .freeTrial = true}), "<pending_order_button_trial>");
  // A price of blanks alone counts as no price.
  EXPECT_EQ(pendingCheckoutLabel({.price = std::string("  ")}), "<pending_order_button>");
  EXPECT_EQ(pendingCheckoutLabel({}), "<pending_order_button>");
  MyAPI::hooks().translate = [](std::string_view key) {
    return key == "pending_order_button_price" ? std::string("Pay {}") : std::string(key);
  };
  // The blanks are trimmed and the amount is rounded to two decimals, so 4.99999 becomes 5.00
  // before it fills the placeholder.
  EXPECT_EQ(pendingCheckoutLabel({.price = std::string(" 4.99999 USD ")}), "Pay 5.00 USD");
  // Cleared so that later tests do not get these labels.
  MyAPI::hooks().translate = nullptr;
}

}  // namespace
}  // namespace korvel::app
