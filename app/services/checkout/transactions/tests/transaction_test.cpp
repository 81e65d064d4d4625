// The transaction model: six texts, empty when absent, and a reader that refuses a field of
// another type rather than guessing.

#include <gtest/gtest.h>

#include "app/services/checkout/transactions/transaction.h"

namespace korvel::app {
namespace {

TEST(TransactionTest, ReadsSixTextsAndWritesThemBackInOrder) {
  const Transaction t = Transaction::fromJson(json::Json::parse(
      R"({"status": "paid", "id": "tx-1", "amount": "9.99", "currency": "EUR", "type": "payment", "extra": 5})"));
  EXPECT_EQ(t, (Transaction{.id = "tx-1", .amount = "9.99", .currency = "EUR", .type = "payment", .status = "paid"}));
  EXPECT_TRUE(t.dateAdded.empty()) << "no date_added: an empty date";
  EXPECT_EQ(t.toJson().dump(),
            R"({"id":"tx-1","amount":"9.99","currency":"EUR","type":"payment","date_added":"","status":"paid"})");
  EXPECT_EQ(Transaction::fromJson(t.toJson()), t);
  EXPECT_EQ(Transaction::fromJson(json::Json::parse(R"({"id": null})")).id, "");
}

TEST(TransactionTest, AFieldOfAnotherTypeOrAnItemThatIsNoObjectIsRefused) {
  for (const char* item : {R"({"amount": 9.99})", R"({"id": 7})", R"({"status": true})", R"({"type": ["a"]})", R"("tx")",
                           R"([1])"}) {
    EXPECT_THROW(Transaction::fromJson(json::Json::parse(item)), TransactionFormatError) << item;
  }
}

}  // namespace
}  // namespace korvel::app
