#include "app/services/checkout/pending_orders_call.h"

#include <utility>

#include "app/services/api/frame/caller_account_call.h"
#include "app/services/api/my_api_account_client.h"

namespace korvel::app {

toolkit::async::Task<DataOrFailure<std::vector<PendingOrder>>> getPendingOrders(GetPendingOrdersArgs args) {
  using Result = DataOrFailure<std::vector<PendingOrder>>;
  ServiceCall call{.name = "pending orders",
                   .path = "/orders/pending",
                   .envelope = {.expect = EnvelopeData::list},
                   .retryAuth = args.retryAuth,
                   .accountScope = captureAccountRequestScope(MyApiAccountClient::instance(), args.expectedAccountRevision)};
  if (args.lang && !args.lang->empty()) call.queryParameters.emplace_back("lang", *args.lang);
  toolkit::async::Task<DataOrFailure<json::Json>> calling = callerAccountCall(std::move(call));
  DataOrFailure<json::Json> data = co_await calling;
  if (!data.isSuccess()) co_return data.failureAs<std::vector<PendingOrder>>();
  std::vector<PendingOrder> orders;
  for (const json::Json& entry : *data.data()) {
    if (std::optional<PendingOrder> order = PendingOrder::fromJson(entry)) orders.push_back(std::move(*order));
  }
  co_return Result::data(std::move(orders));
}

}  // namespace korvel::app
