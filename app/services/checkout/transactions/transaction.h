#pragma once

// Transaction: one payment of the account's history. Every field is the backend's text, read
// from the key of the same meaning and empty when absent or null; amounts and dates are not
// parsed.
//
//   Transaction t = Transaction::fromJson(item);   // throws TransactionFormatError for a number amount

#include <stdexcept>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

// An item that is not an object, or a field that is neither text nor absent.
class TransactionFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Transaction {
  std::string id;
  std::string amount;
  std::string currency;
  std::string type;
  std::string dateAdded;
  std::string status;

  // "id", "amount", "currency", "type", "date_added", "status".
  static Transaction fromJson(const json::Json& item);
  // The six keys, in that order.
  json::Json toJson() const;

  bool operator==(const Transaction&) const = default;
};

}  // namespace korvel::app
