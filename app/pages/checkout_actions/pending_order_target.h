#pragma once

// The pending-order lookups of a notice: the account's unpaid order for an invoice or for a
// service, read within kPendingOrderLookupBound.
//
//   PendingOrderTarget t = co_await pendingOrderForInvoice("inv-7", "en");
//   if (t.readOk && t.order) ...   // read and found; (true, none): read, no such order
//
// A failure, the time-out or any error answers (false, none): the list was not read.
// readPendingOrdersWithin is that bounded read itself, for the other screens that look for an
// unpaid order (the purchase entry).

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/services/checkout/pending_order.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

inline constexpr std::chrono::seconds kPendingOrderLookupBound{6};

struct PendingOrderTarget {
  bool readOk = false;
  std::optional<PendingOrder> order;

  friend bool operator==(const PendingOrderTarget&, const PendingOrderTarget&) = default;
};

// The account's pending orders read within kPendingOrderLookupBound, in the language when one
// is given; none on a failure, the time-out or any error.
toolkit::async::Task<std::optional<std::vector<PendingOrder>>> readPendingOrdersWithin(
    std::optional<std::string> languageCode);

toolkit::async::Task<PendingOrderTarget> pendingOrderForInvoice(std::string invoiceId, std::string languageCode);
toolkit::async::Task<PendingOrderTarget> pendingOrderForService(std::string serviceId, std::string languageCode);

}  // namespace korvel::app
