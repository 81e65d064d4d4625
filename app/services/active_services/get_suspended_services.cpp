#include "app/services/active_services/get_suspended_services.h"

#include <utility>

#include "app/services/api/frame/caller_account_call.h"

namespace korvel::app {

toolkit::async::Task<std::optional<std::vector<SuspendedService>>> getSuspendedServices(GetSuspendedServicesArgs args) {
  using Result = std::optional<std::vector<SuspendedService>>;
  toolkit::async::Task<DataOrFailure<json::Json>> calling = callerAccountCall({
      .name = "suspended services",
      .path = "/services/suspended",
      .receiveTimeout = kSuspendedServicesBound,
      .envelope = {.expect = EnvelopeData::list},
      .accountScope = std::move(args.accountScope),
      .isCurrent = std::move(args.isCurrent),
  });
  DataOrFailure<json::Json> data = co_await calling;
  // Every failure, a superseded call included, gives none: the caller keeps what it showed.
  if (!data.isSuccess()) co_return Result{};
  co_return SuspendedService::listFromJson(*data.data());
}

}  // namespace korvel::app
