/*
 * Converts a transaction between JSON and six text fields through one strict reader. Unknown keys
 * are dropped, and since missing fields become empty texts, writing a parsed item back gives all
 * six keys even where the input had fewer.
 */
#include "app/services/checkout/transactions/transaction.h"

#include <string_view>

namespace korvel::app {

namespace {

std::string field(const json::Json& item, std::string_view key) {
  const auto it = item.find(key);
  if (it == item.end() || it->is_null()) return {};
  // A number is refused, not formatted: {"amount": 9.99} throws here with the key in the message.
  if (!it->is_string()) throw TransactionFormatError("transaction field \"" + std::string(key) + "\" is not a text");
  return it->get<std::string>();
}

}  // namespace

Transaction Transaction::fromJson(const json::Json& item) {
  if (!item.is_object()) throw TransactionFormatError("transaction is not an object");
  return Transaction{.id = field(item, "id"),
                     .amount = field(item, "amount"),
                     .currency = field(item, "currency"),
                     .type = field(item, "type"),
                     .dateAdded = field(item, "date_added"),
                     .status = field(item, "status")};
}

json::Json Transaction::toJson() const {
  json::Json out = json::Json::object();
  out["id"] = id;
  out["amount"] = amount;
  out["currency"] = currency;
  out["type"] = type;
  out["date_added"] = dateAdded;
  out["status"] = status;
  return out;
}

}  // namespace korvel::app
