/*
 * Decides which unfinished checkout, if any, an account has, from its stored breadcrumb, its
 * active services and the backend's pending orders. resolveTask loads the breadcrumb, then fetches
 * the orders, and answers from the breadcrumb while nothing shows it settled; a settled one is
 * cleared and the first pending order is used instead. After each wait the scope is checked again,
 * because the account may have changed meanwhile, and an outdated scope ends in none.
 */
#include "app/services/notifications/checkout/pending_checkout_resolver.h"

#include <algorithm>
#include <regex>
#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/checkout/pending_orders_call.h"
#include "app/services/notifications/checkout/checkout_breadcrumb_store.h"
#include "lib/text/trim.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace async = toolkit::async;
using async::Future;
using async::Task;
using Orders = std::vector<PendingOrder>;

namespace {

time::WallTime wallNow() {
  const async::Executor* executor = async::Executor::current();
  return executor ? executor->clock().wallNow() : time::SystemClock::instance().wallNow();
}

// "<amount> <currency>" trimmed, for an order with an amount.
std::optional<std::string> orderPrice(const PendingOrder& order) {
  // Without an amount there is no price, so a currency never stands alone; with an empty currency
  // the trim drops the joining space, "5 " becoming "5".
  if (order.amount.empty()) return std::nullopt;
  return std::string(text::trim(order.amount + " " + order.currency));
}

// The pending orders within the bound; none on a failure, an error or the time-out.
Task<std::optional<Orders>> fetchOrders(int accountRevision) {
  try {
    Future<DataOrFailure<Orders>> fetching = async::timeout(
        getPendingOrders({.expectedAccountRevision = accountRevision}).future(), PendingCheckoutResolver::kOrdersBound);
    DataOrFailure<Orders> orders = co_await fetching;
    // None means the orders are unknown, which differs from an empty list, where the backend
    // answered that nothing is pending; resolveTask relies on that difference.
    if (!orders.isSuccess()) co_return std::nullopt;
    co_return *orders.data();
  } catch (...) {
    co_return std::nullopt;
  }
}

Task<std::optional<ResolvedCheckout>> resolveTask(ActiveServiceList services, ReminderAccountScope scope) {
  if (!scope.mayStore() || !MyAPI::hasAccessToken()) co_return std::nullopt;
  Future<std::optional<CheckoutBreadcrumb>> loading = CheckoutBreadcrumbStore::load(scope);
  const std::optional<CheckoutBreadcrumb> crumb = co_await loading;
  if (!scope.isCurrent()) co_return std::nullopt;
  Task<std::optional<Orders>> fetching = fetchOrders(scope.accountRevision());
  const std::optional<Orders> orders = co_await fetching;
  if (!scope.isCurrent()) co_return std::nullopt;

  if (crumb) {
    const bool serviceExists =
        crumb->serviceId && std::any_of(services.begin(), services.end(), [&](const ActiveServicePtr& s) {
          return s && s->id() == *crumb->serviceId;
        });
    // Unknown orders never settle a breadcrumb. For service "42", a failed fetch keeps it, while
    // an empty list or one holding only "43" settles it; a breadcrumb without a service id always
    // agrees.
    const bool ordersAgree = !orders || !crumb->serviceId ||
                             std::any_of(orders->begin(), orders->end(),
                                         [&](const PendingOrder& o) { return o.serviceId == *crumb->serviceId; });
    if (!serviceExists && ordersAgree) {
      // With a service id and known orders, ordersAgree has already found an order of that id, so
      // the fallback to the first order in _matching serves only a breadcrumb without an id.
      const std::optional<PendingOrder> match = PendingCheckoutResolver::_matching(orders, crumb->serviceId);
      co_return ResolvedCheckout{.startedAt = crumb->startedAt,
                                 .price = PendingCheckoutResolver::_price(*crumb, match),
                                 .freeTrial = crumb->freeTrial,
                                 .location = match ? match->location : std::string()};
    }
    // Settled: the service exists now, or the backend no longer has its order.
    Future<void> clearing = CheckoutBreadcrumbStore::clear(scope);
    co_await clearing;
    if (!scope.isCurrent()) co_return std::nullopt;
  }
  if (orders && !orders->empty()) {
    const PendingOrder& first = orders->front();
    // An order without a billing date counts as started now, by the current executor's clock when
    // there is one.
    co_return ResolvedCheckout{.startedAt = first.dateBilled.value_or(wallNow()),
                               .price = orderPrice(first),
                               .freeTrial = false,
                               .location = first.location};
  }
  co_return std::nullopt;
}

}  // namespace

Future<std::optional<ResolvedCheckout>> PendingCheckoutResolver::resolve(ActiveServiceList services,
                                                                         std::optional<ReminderAccountScope> scope) {
  // A missing scope is captured here, at the call, so the later checks compare against the account
  // that was current then.
  return resolveTask(std::move(services), scope ? std::move(*scope) : ReminderAccount::capture());
}

std::optional<PendingOrder> PendingCheckoutResolver::_matching(const std::optional<Orders>& orders,
                                                               const std::optional<std::string>& serviceId) {
  if (!orders || orders->empty()) return std::nullopt;
  if (serviceId) {
    for (const PendingOrder& order : *orders) {
      if (order.serviceId == *serviceId) return order;
    }
  }
  return orders->front();
}

std::optional<std::string> PendingCheckoutResolver::_price(const CheckoutBreadcrumb& breadcrumb,
                                                           const std::optional<PendingOrder>& order) {
  static const std::regex bareNumber(R"(^[\d.,\s]+$)");
  const std::string p(text::trim(breadcrumb.price.value_or("")));
  if (!p.empty()) {
    const std::string c(text::trim(breadcrumb.currency.value_or("")));
    if (c.empty()) return p;
    // The currency is added only to a bare number: "9,99" with "EUR" gives "9,99 EUR", while
    // "$9.99" with "USD" stays as it is because the sign fails the pattern.
    if (p.find(c) == std::string::npos && std::regex_match(p, bareNumber)) return p + " " + c;
    return p;
  }
  if (order) return orderPrice(*order);
  return std::nullopt;
}

}  // namespace korvel::app
