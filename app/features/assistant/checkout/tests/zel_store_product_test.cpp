// Which store product an assistant order buys and where the order leads: the allowed terms,
// an explicit id that must agree with an explicit term, trial variants never bought, and the
// ways a term may be written.

#include "app/features/assistant/checkout/zel_store_product.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvel::app {
namespace {

// Each row feeds one parameter object to zelStoreProductId, and an empty product means that
// nothing may be bought. The rows also fix the order of the checks: the term is judged first, then
// store_product_id, then product_id, so a row with two faults shows which one decides.
TEST(ZelStoreProductTest, TheTermAndTheIdsDecideTheProduct) {
  struct Case {
    const char* name;
    json::Json parameters;
    std::optional<std::string> product;
  };
  // Both numbers and texts stand for terms here: 3.0 and " 3 " read as 3, while 3.5, "0x3" and
  // true give no term and, without an id beside them, no product.
  const Case cases[] = {
      {"a term alone subscribes", {{"term_months", 1}}, "app.korvelvpn.subscription.month"},
      {"twelve months", {{"term_months", 12}}, "app.korvelvpn.subscription.12months"},
      {"a term outside the four", {{"term_months", 2}}, std::nullopt},
      {"a term outside the four wins over a valid id",
       {{"term_months", 24}, {"store_product_id", "app.korvelvpn.purchase.month"}},
       std::nullopt},
      {"a whole real number", {{"term_months", 3.0}}, "app.korvelvpn.subscription.3months"},
      {"a text of the number", {{"term_months", " 3 "}}, "app.korvelvpn.subscription.3months"},
      {"a fraction is no term", {{"term_months", 3.5}}, std::nullopt},
      {"a hexadecimal text is no term", {{"term_months", "0x3"}}, std::nullopt},
      {"a truth value is no term", {{"term_months", true}}, std::nullopt},
      {"id and term disagree",
       {{"term_months", 3}, {"store_product_id", "app.korvelvpn.subscription.6months"}},
       std::nullopt},
      {"id and term agree",
       {{"term_months", 6}, {"store_product_id", " app.korvelvpn.subscription.6months "}},
       "app.korvelvpn.subscription.6months"},
      {"a one-time purchase without a term",
       {{"product_id", "app.korvelvpn.purchase.12months"}},
       "app.korvelvpn.purchase.12months"},
      {"a trial decides even before a valid product id",
       {{"store_product_id", "app.korvelvpn.subscription.trial.month"}, {"product_id", "app.korvelvpn.purchase.month"}},
       std::nullopt},
      {"a blank id is passed over",
       {{"store_product_id", "  "}, {"product_id", "app.korvelvpn.purchase.3months"}},
       "app.korvelvpn.purchase.3months"},
      {"a number id is passed over", {{"store_product_id", 7}, {"term_months", 1}}, "app.korvelvpn.subscription.month"},
      {"another product family", {{"store_product_id", "app.korvelvpn.subscription.qty7.month"}}, std::nullopt},
      {"a stranger's product", {{"product_id", "com.example.subscription.month"}}, std::nullopt},
      {"neither term nor id", json::Json::object(), std::nullopt},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every failing row by its
  // name.
  for (const Case& c : cases) {
    EXPECT_EQ(zelStoreProductId(c.parameters), c.product) << c.name;
  }
}

// The same parameters are sent through different kinds to show that the kind is judged before the
// product.
TEST(ZelStoreProductTest, RenewalsGoToTheStoreManagementNewOrdersToTheStoreOnlyWithAProduct) {
  const json::Json withProduct{{"term_months", 3}};
  // Five is a readable integer but not one of the allowed terms, so a new order with it finds no
  // product and leads to the catalog.
  const json::Json withoutProduct{{"term_months", 5}};
  // A renewal goes to the store management although these parameters would also yield a product.
  EXPECT_EQ(zelOrderRoute("order_renew", withProduct), ZelOrderRoute::storeManagement);
  EXPECT_EQ(zelOrderRoute("order_create", withProduct), ZelOrderRoute::storePurchase);
  EXPECT_EQ(zelOrderRoute("order_create", withoutProduct), ZelOrderRoute::catalog);
  // A kind that is neither a renewal nor a new order ends at the catalog even with a valid
  // product.
  EXPECT_EQ(zelOrderRoute("service_reinstall", withProduct), ZelOrderRoute::catalog);
  // One month has no digit in its suffix; the longer terms carry their number.
  EXPECT_EQ(zelTermSuffix(1), "month");
  EXPECT_EQ(zelTermSuffix(6), "6months");
}

}  // namespace
}  // namespace korvel::app
