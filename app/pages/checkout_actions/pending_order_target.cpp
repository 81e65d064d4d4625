/*
 * Finds one unpaid order by reading the whole pending list under a time bound and scanning it for
 * an id. Both public lookups share one coroutine and differ just in the field compared. A failed
 * read becomes an empty optional, which keeps it apart from a list that was read but lacks the
 * order.
 */
#include "app/pages/checkout_actions/pending_order_target.h"

#include <utility>
#include <vector>

#include "app/services/checkout/pending_orders_call.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

enum class MatchBy { invoice, service };

async::Task<PendingOrderTarget> lookup(std::string id, std::string languageCode, MatchBy by) {
  async::Task<std::optional<std::vector<PendingOrder>>> reading = readPendingOrdersWithin(std::move(languageCode));
  const std::optional<std::vector<PendingOrder>> orders = co_await reading;
  if (!orders) co_return PendingOrderTarget{};
  for (const PendingOrder& order : *orders) {
    // The first match wins and ids must be equal as whole strings, so "6" does not find "61".
    if ((by == MatchBy::invoice ? order.invoiceId : order.serviceId) == id) co_return PendingOrderTarget{true, order};
  }
  co_return PendingOrderTarget{true, std::nullopt};
}

}  // namespace

async::Task<std::optional<std::vector<PendingOrder>>> readPendingOrdersWithin(std::optional<std::string> languageCode) {
  try {
    async::Future<DataOrFailure<std::vector<PendingOrder>>> reading =
        async::timeout(getPendingOrders({.lang = std::move(languageCode)}), kPendingOrderLookupBound);
    const DataOrFailure<std::vector<PendingOrder>> orders = co_await reading;
    // A success that carries no data counts as not read, not as an empty list.
    if (!orders.isSuccess() || !orders.data()) co_return std::nullopt;
    co_return *orders.data();
  } catch (...) {
    // The time-out or any other error: the list was not read.
    co_return std::nullopt;
  }
}

async::Task<PendingOrderTarget> pendingOrderForInvoice(std::string invoiceId, std::string languageCode) {
  return lookup(std::move(invoiceId), std::move(languageCode), MatchBy::invoice);
}

async::Task<PendingOrderTarget> pendingOrderForService(std::string serviceId, std::string languageCode) {
  return lookup(std::move(serviceId), std::move(languageCode), MatchBy::service);
}

}  // namespace korvel::app
