// The payment history over real TLS against the local backend: the list in order, the one
// bad item that fails the whole call, and the texts of refusals and of a 401 after a refresh.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/services/api_base/tests/tls/refreshing_tls_test.h"
#include "app/services/checkout/transactions/transaction_history_call.h"
#include "testing/backend/service_api/billing/transaction_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::RouteFault;
using korvel::testing::backend::TransactionRoutes;

class TransactionHistoryTlsTest : public testing::RefreshingTlsTest {
 protected:
  // Gives the running server's own module by reference, so a setHistory through it changes what
  // the next call receives.
  TransactionRoutes& history() { return server->serviceApi().module<TransactionRoutes>(); }
};

TEST_F(TransactionHistoryTlsTest, TheHistoryInTheBackendsOrder) {
  DataOrFailure<std::vector<Transaction>> got = wait(getTransactionHistory());
  ASSERT_TRUE(got.isSuccess()) << got.message().value_or("");
  ASSERT_EQ(got.data()->size(), 2u);
  EXPECT_EQ(got.data()->at(0).id, "tx-2001");
  EXPECT_EQ(got.data()->at(0).amount, "9.99");
  EXPECT_EQ(got.data()->at(1).type, "refund");
  // The most recent request must carry the token MyAPI holds now; the dereference needs a
  // signed-in session, which the fixture provides.
  EXPECT_EQ(server->requests().back().header("Authorization"), "Bearer " + *MyAPI::accessToken);

  // The item also lacks amount, currency and type: missing fields do not fail the call.
  history().setHistory(json::Json::parse(R"([{"id": "tx-1", "status": "paid"}])"));
  got = wait(getTransactionHistory());
  ASSERT_TRUE(got.isSuccess());
  EXPECT_EQ(got.data()->at(0).dateAdded, "") << "no date_added: an empty date";
}

// The first item is valid, so this shows that no partial list is returned when a later one is
// refused.
TEST_F(TransactionHistoryTlsTest, ANumberAmountFailsTheWholeCall) {
  history().setHistory(json::Json::parse(R"([{"id": "tx-1", "amount": "1.00"}, {"id": "tx-2", "amount": 9.99}])"));
  DataOrFailure<std::vector<Transaction>> got = wait(getTransactionHistory());
  ASSERT_FALSE(got.isSuccess());
  // The reader's message names the offending key, here as: transaction field "amount" is not a
  // text.
  EXPECT_NE(got.message()->find("amount"), std::string::npos) << *got.message();
}

TEST_F(TransactionHistoryTlsTest, RefusalsReadAsTheBodysMessageOrTheStatusText) {
  // The body's message is read only for a 2xx answer, so these first two routes exercise the check
  // of "status" inside the body, with and without a message to show.
  server->setRoute("GET", "/transactions/history", R"({"status": "error", "message": "History is resting"})");
  EXPECT_EQ(wait(getTransactionHistory()).message(), std::optional<std::string>("History is resting"));
  server->setRoute("GET", "/transactions/history", R"({"status": "pending"})");
  EXPECT_EQ(wait(getTransactionHistory()).message(), std::optional<std::string>("unexpected_error"));
  // A 404 is turned down by its status before the body is looked at, so "Gone" must not appear.
  server->setRoute("GET", "/transactions/history", R"({"message": "Gone"})", 404);
  EXPECT_EQ(wait(getTransactionHistory()).message(), std::optional<std::string>("404_not_found_requested_resource_not_found"))
      << "another status: its text, not the body's";
}

TEST_F(TransactionHistoryTlsTest, A401IsRefreshedOnceAndASecondOneIsItsStatusText) {

  // One fault: the first GET gets the 401, the token is refreshed, and the second GET succeeds.
  server->setFault("GET", "/transactions/history", RouteFault{.status = 401, .times = 1});
  EXPECT_TRUE(wait(getTransactionHistory()).isSuccess());
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 1u);

  // Two faults use up both tries of a single call, so the 401 itself becomes the result.
  server->setFault("GET", "/transactions/history", RouteFault{.status = 401, .times = 2});
  EXPECT_EQ(wait(getTransactionHistory()).message(), std::optional<std::string>("401_unauthorized_invalid_or_expired_token"));
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 2u) << "one refresh per call, none after the second 401";
  // The counts run over the whole test: each of the two calls made two GETs and one refresh, hence
  // four and two.
  EXPECT_EQ(server->requestCount("GET", "/transactions/history"), 4u);
}

}  // namespace
}  // namespace korvel::app
