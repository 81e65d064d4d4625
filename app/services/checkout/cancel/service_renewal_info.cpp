#include "app/services/checkout/cancel/service_renewal_info.h"

#include <utility>

#include "app/services/api/frame/caller_account_call.h"
#include "app/services/api/frame/id_path_segment.h"
#include "lib/log/log.h"

namespace korvel::app {

std::optional<ServiceRenewalInfo> ServiceRenewalInfo::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  return ServiceRenewalInfo{.data = value};
}

toolkit::async::Task<DataOrFailure<ServiceRenewalInfo>> getServiceRenewalInfo(GetServiceRenewalInfoArgs args) {
  using Result = DataOrFailure<ServiceRenewalInfo>;
  if (std::optional<std::string> refused = idArgumentRefusal(args.serviceId, "service_id")) {
    co_return Result::failure(std::move(*refused));
  }
  log::debug("API", "📝 [API] renewal info");
  toolkit::async::Task<DataOrFailure<json::Json>> asking =
      callerAccountCall({.name = "renewal info",
                         .path = *servicePath(args.serviceId, "/renewal-info"),
                         .accountScope = args.accountScope,
                         .isCurrent = std::move(args.isCurrent)});
  const DataOrFailure<json::Json> data = co_await asking;
  if (!data.isSuccess()) co_return data.failureAs<ServiceRenewalInfo>();
  log::debug("API", "✅ [API] renewal info");
  co_return Result::data(*ServiceRenewalInfo::fromJson(*data.data()));
}

}  // namespace korvel::app
