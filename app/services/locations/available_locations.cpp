/*
 * Asks the server where one service may move and turns the JSON list into VpnCountry values. The
 * id is checked first, then the account call checks the reply's envelope, and only a list that
 * passes is parsed; each stage ends the coroutine with its own failure.
 */
#include "app/services/locations/available_locations.h"

#include <optional>
#include <utility>

#include "app/services/active_services/get_active_services.h"
#include "app/services/api/frame/caller_account_call.h"
#include "app/services/api/frame/id_path_segment.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"

namespace korvel::app {

toolkit::async::Task<DataOrFailure<std::vector<VpnCountry>>> getAvailableLocations(GetAvailableLocationsArgs args) {
  using Result = DataOrFailure<std::vector<VpnCountry>>;
  if (args.serviceId.empty()) co_return Result::failure("service_id is required");
  std::optional<std::string> path = servicePath(args.serviceId, "/available-locations");
  if (!path) co_return Result::failure(invalidIdMessage("service_id"));

  toolkit::async::Task<DataOrFailure<json::Json>> calling = callerAccountCall({
      .name = "available locations",
      .path = std::move(*path),
      .envelope = {.expect = EnvelopeData::list},
      .accountScope = std::move(args.accountScope),
      .isCurrent = std::move(args.isCurrent),
  });
  DataOrFailure<json::Json> data = co_await calling;
  // Keeps the call's own failure, including its code, and only changes the result type.
  if (!data.isSuccess()) co_return data.failureAs<std::vector<VpnCountry>>();
  runtime::Result<std::vector<VpnCountry>> countries = vpnCountriesFromJson(*data.data());
  // The envelope vouches for a list, not for its entries, so a malformed country is logged and
  // fails the whole answer rather than giving a partial list.
  if (!countries) {
    logCallFailure("available locations", countries.error().message());
    co_return Result::failure(MyAPI::tr(kServicesInvalidResponse), nullptr, kServicesInvalidResponse);
  }
  co_return Result::data(std::move(*countries));
}

}  // namespace korvel::app
