/*
 * Runs the resolver through the API client against a scripted HTTP adapter. A fixture test leaves
 * a breadcrumb in the store, sets the answer for the pending orders, resolves, then looks at the
 * result and often at whether the breadcrumb survived. The last two tests call the price and
 * order-matching helpers directly, without network, account or store.
 */
#include "app/services/notifications/checkout/pending_checkout_resolver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/notifications/checkout/checkout_breadcrumb_store.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app {
namespace {

namespace http = toolkit::http;
using std::chrono::seconds;

time::WallTime utc(std::string_view text) { return *time::toWallTime(*time::parseIso8601(text)); }

// One order as the backend sends it. The date key is left out when no date is given, which the
// undated case below relies on.
json::Json order(std::string serviceId, std::string amount, std::string location, std::string billed = "") {
  json::Json o{{"invoice_id", "inv-" + serviceId}, {"service_id", serviceId}, {"amount", amount},
               {"currency", "EUR"},               {"location", location}};
  if (!billed.empty()) o["date_billed"] = billed;
  return o;
}

// The resolver against the API client on virtual time; the pending orders are the scripted
// answer of "/orders/pending".
class PendingCheckoutResolverTest : public testing::AppLoopTest {
 protected:
  // MyAPI and the endpoint context outlive a single test, so both are set afresh here and put back
  // in the destructor. The wall clock stands 27 hours after the breadcrumbs' start.
  PendingCheckoutResolverTest() {
    clock.setWallTime(utc("2026-03-05T12:00:00Z"));
    MyAPI::reset();
    ApiEndpoint::setContext(testing::fakeEndpointContext(executor, fake));
    fake->setHandler([this](const http::FakeRequest& r) { return answer(r); });
    signIn("acc-1");
  }
  ~PendingCheckoutResolverTest() override {
    // Work still queued may call the handler, which holds this fixture, so it is run before the
    // client is reset.
    executor.runUntilIdle();
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }

  http::FakeReply answer(const http::FakeRequest& r) {
    if (r.url.ends_with("/health")) return http::FakeReply::json(200, json::Json{{"status", "success"}});
    if (r.url.find("/orders/pending") == std::string::npos) return http::FakeReply::json(404, json::Json::object());
    ++orderCalls;
    return ordersReply;
  }
  void answerOrders(const json::Json& list) {
    ordersReply = http::FakeReply::json(200, json::Json{{"status", "success"}, {"data", list}});
  }

  static void signIn(const std::string& owner) { MyAPI::_adoptTokens(testing::accessTokenOf(owner), "rt-" + owner); }
  ReminderAccountScope scope() const { return ReminderAccount::capture(); }
  void leave(const CheckoutBreadcrumb& crumb) { ASSERT_TRUE(await(CheckoutBreadcrumbStore::save(crumb, scope()))); }
  std::optional<CheckoutBreadcrumb> crumbNow() { return await(CheckoutBreadcrumbStore::load(scope())); }
  std::optional<ResolvedCheckout> resolve(ActiveServiceList services = {}) {
    return await(PendingCheckoutResolver::resolve(std::move(services)));
  }
  static ActiveServicePtr service(std::string id) {
    ActiveServiceFields fields;
    fields.id = std::move(id);
    return ActiveService::create(std::move(fields));
  }

  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(executor);
  http::FakeReply ordersReply = http::FakeReply::json(200, json::Json{{"status", "success"}, {"data", json::Json::array()}});
  int orderCalls = 0;
  // Service id 77 is what the tests match against services and orders; the price is a bare number,
  // so the currency gets added to it.
  const CheckoutBreadcrumb webCrumb{.startedAt = utc("2026-03-04T09:00:00Z"), .kind = "web", .serviceId = "77",
                                    .price = "590", .currency = "RUB"};
};

TEST_F(PendingCheckoutResolverTest, ABreadcrumbWhoseOrderIsStillPendingIsTheCheckout) {
  leave(webCrumb);
  // Order 12 comes first, so Paris in the result shows that the match went by service id and not
  // by position.
  answerOrders(json::Json::array({order("12", "5", "Oslo"), order("77", "590", "Paris")}));
  const std::optional<ResolvedCheckout> resolved = resolve({service("5")});
  ASSERT_TRUE(resolved);
  EXPECT_EQ(*resolved, (ResolvedCheckout{.startedAt = webCrumb.startedAt, .price = "590 RUB", .location = "Paris"}));
  EXPECT_EQ(orderCalls, 1);
  EXPECT_TRUE(crumbNow());
}

TEST_F(PendingCheckoutResolverTest, ASettledBreadcrumbIsClearedAndTheFirstPendingOrderTakesOver) {
  // The service exists now.
  leave(webCrumb);
  answerOrders(json::Json::array());
  EXPECT_FALSE(resolve({service("77")}));
  EXPECT_FALSE(crumbNow());

  // The backend has orders, none for the breadcrumb's service.
  leave(webCrumb);
  // Neither order names service 77, so the breadcrumb is dropped and the answer comes from order
  // 12, whose billing time becomes the start.
  answerOrders(json::Json::array({order("12", "4.99", "Oslo", "2026-03-03 08:30:00"), order("13", "", "Rome")}));
  const std::optional<ResolvedCheckout> resolved = resolve();
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->price, "4.99 EUR");
  EXPECT_EQ(resolved->location, "Oslo");
  EXPECT_FALSE(resolved->freeTrial);
  // The backend's date has no zone and is read as local time, so the expected value is built with
  // the local parser.
  EXPECT_EQ(*time::toWallTime(*time::parseIso8601Local("2026-03-03T08:30:00")), resolved->startedAt);
  EXPECT_FALSE(crumbNow());

  // Without a billing date the order counts as started now.
  answerOrders(json::Json::array({order("13", "", "Rome")}));
  // The breadcrumb is gone by now, so order 13 alone decides; its empty amount gives no price
  // rather than a bare EUR.
  const std::optional<ResolvedCheckout> undated = resolve();
  ASSERT_TRUE(undated);
  EXPECT_EQ(undated->startedAt, clock.wallNow());
  EXPECT_FALSE(undated->price);
}

TEST_F(PendingCheckoutResolverTest, ABreadcrumbWithoutAServiceStaysWhateverTheOrdersSay) {
  // With no service id, neither the services nor the orders can show this breadcrumb as settled;
  // the listed order only lends its price and location.
  CheckoutBreadcrumb trial{.startedAt = utc("2026-03-04T09:00:00Z"), .freeTrial = true};
  leave(trial);
  answerOrders(json::Json::array({order("12", "5", "Oslo")}));
  const std::optional<ResolvedCheckout> resolved = resolve();
  ASSERT_TRUE(resolved);
  EXPECT_TRUE(resolved->freeTrial);
  EXPECT_EQ(resolved->price, "5 EUR") << "the matching order's amount";
  EXPECT_EQ(resolved->location, "Oslo");
  EXPECT_FALSE(resolved->forPlanner().price) << "the plan sees no price for a trial";
  EXPECT_TRUE(crumbNow());
}

TEST_F(PendingCheckoutResolverTest, AFailedOrSlowOrderListNeverClearsABreadcrumb) {
  struct Case {
    const char* name;
    http::FakeReply reply;
  };
  // The refused case arrives with HTTP status 200, so a good status alone doesn't make a list. The
  // slow case would bring an empty list after 7 s, one second past the bound; taken as an answer,
  // that list would count against the breadcrumb.
  const Case cases[] = {
      {"server_error", http::FakeReply::json(500, json::Json{{"message", "down"}})},
      {"refused", http::FakeReply::json(200, json::Json{{"status", "error"}, {"message", "not now"}})},
      {"no_connection", http::FakeReply::failure(http::FailureKind::connectionError)},
      {"slower_than_the_bound",
       http::FakeReply::json(200, json::Json{{"status", "success"}, {"data", json::Json::array()}}).after(seconds(7))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Saved again for each case, so a breadcrumb lost in one doesn't fail the next as well.
    leave(webCrumb);
    ordersReply = c.reply;
    const time::WallTime before = clock.wallNow();
    const std::optional<ResolvedCheckout> resolved = resolve();
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->startedAt, webCrumb.startedAt);
    EXPECT_EQ(resolved->location, "");
    EXPECT_TRUE(crumbNow());
    EXPECT_LE(clock.wallNow() - before, seconds(7));
  }
}

TEST_F(PendingCheckoutResolverTest, NothingForASignedOutOrChangedAccount) {
  leave(webCrumb);
  answerOrders(json::Json::array({order("77", "590", "Paris")}));
  // The account changes while the orders are on their way.
  ordersReply = std::move(ordersReply).after(seconds(2));
  auto resolving = PendingCheckoutResolver::resolve({});
  // At 1 s the answer, due at 2 s, is still on its way, so the resolver starts under acc-1 and
  // finishes under acc-2.
  executor.advance(seconds(1));
  signIn("acc-2");
  EXPECT_FALSE(await(resolving));

  MyAPI::_clearTokensForAccountChange();
  const int calls = orderCalls;
  EXPECT_FALSE(resolve());
  EXPECT_EQ(orderCalls, calls) << "nothing is asked while signed out";
}

TEST(PendingCheckoutPriceTest, ABareNumberTakesItsCurrency) {
  struct Case {
    std::optional<std::string> price;
    std::optional<std::string> currency;
    std::optional<std::string> expected;
  };
  // A price that already carries its currency, such as "590 RUB" or "$5", stays as it is. Inner
  // spaces and a comma still make a bare number, and an empty price falls through to the order's
  // 12 EUR.
  const Case cases[] = {
      {"590", "RUB", "590 RUB"},
      {"590 RUB", "RUB", "590 RUB"},
      {"$5", "USD", "$5"},
      {" 1 290,50 ", " RUB ", "1 290,50 RUB"},
      {"4.99", std::nullopt, "4.99"},
      {"", "EUR", "12 EUR"},
      {std::nullopt, std::nullopt, "12 EUR"},
  };
  PendingOrder withAmount;
  withAmount.amount = "12";
  withAmount.currency = "EUR";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.price.value_or("<none>"));
    const CheckoutBreadcrumb crumb{.price = c.price, .currency = c.currency};
    EXPECT_EQ(PendingCheckoutResolver::_price(crumb, withAmount), c.expected);
  }
  EXPECT_FALSE(PendingCheckoutResolver::_price(CheckoutBreadcrumb{}, std::nullopt));
  EXPECT_FALSE(PendingCheckoutResolver::_price(CheckoutBreadcrumb{}, PendingOrder{}));
}

TEST(PendingCheckoutPriceTest, TheMatchingOrder) {
  PendingOrder a;
  a.serviceId = "1";
  PendingOrder b;
  b.serviceId = "2";
  const std::vector<PendingOrder> orders{a, b};
  EXPECT_EQ(PendingCheckoutResolver::_matching(orders, "2")->serviceId, "2");
  // An unmatched id and no id both fall back to the first order, so the result needn't carry the
  // id that was asked for.
  EXPECT_EQ(PendingCheckoutResolver::_matching(orders, "9")->serviceId, "1");
  EXPECT_EQ(PendingCheckoutResolver::_matching(orders, std::nullopt)->serviceId, "1");
  EXPECT_FALSE(PendingCheckoutResolver::_matching(std::vector<PendingOrder>{}, "1"));
  EXPECT_FALSE(PendingCheckoutResolver::_matching(std::nullopt, "1"));
}

}  // namespace
}  // namespace korvel::app
