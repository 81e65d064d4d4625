#include "app/services/control/cli_free_location.h"

#include <functional>

#include "app/models/free_tier/free_city_table.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/connection/free/free_vpn_connection.h"
#include "app/services/free_tier/free_vpn_request.h"
#include "lib/json/json.h"

namespace korvel::app {

namespace {

using toolkit::async::Task;

constexpr std::string_view kFreeIdPrefix = "free:";
// The actions as texts of their own: a literal turned into a temporary inside a co_await
// trips the compiler.
const std::string kStatus = "status";
const std::string kLocations = "locations";

// The data of a successful call; none otherwise.
const json::Json* dataOf(const DataOrFailure<json::Json>& answer) {
  if (!answer.isSuccess() || !answer.data() || !answer.data()->is_object()) return nullptr;
  return &*answer.data();
}

}  // namespace

std::optional<std::string> freeExitLocation(const std::vector<FreeVpnLocation>& locations, std::int64_t exitCityId) {
  for (const FreeVpnLocation& location : locations) {
    if (location.cityId != exitCityId) continue;
    const FreeCity* city = location.cityCode.empty() ? nullptr : freeCityOf(location.cityCode);
    const std::string countryCode = !location.countryCode.empty() ? location.countryCode
                                    : city != nullptr             ? std::string(city->countryCode)
                                                                  : std::string();
    if (city != nullptr) {
      std::string place(city->english);
      if (!countryCode.empty()) place += ", " + countryCode;
      return place;
    }
    if (const FreeCountryName* country = freeCountryOf(countryCode)) return std::string(country->english);
    return std::nullopt;
  }
  return std::nullopt;
}

Task<std::optional<std::string>> cliFreeLocation(std::string serviceId) {
  if (!serviceId.starts_with(kFreeIdPrefix)) co_return std::nullopt;
  const std::string sessionId = serviceId.substr(kFreeIdPrefix.size());
  if (!FreeVpnConnection::_sessionId(sessionId) || !MyAPI::auth()) co_return std::nullopt;
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  const std::function<bool()> current = [scope] { return scope.isCurrent() && MyAPI::auth(); };

  // The cities of the account's free session, while it is the one the service names.
  const Task<DataOrFailure<json::Json>> statusCall = freeVpnRequest(kStatus, scope, current);
  const DataOrFailure<json::Json> status = co_await statusCall;
  const json::Json* statusData = dataOf(status);
  if (statusData == nullptr) co_return std::nullopt;
  const auto session = statusData->find("session");
  if (session == statusData->end() || !session->is_object() || session->value("session_id", json::Json()) != sessionId) {
    co_return std::nullopt;
  }
  const auto cityIds = session->find("city_ids");
  if (cityIds == session->end()) co_return std::nullopt;
  const std::optional<std::vector<std::int64_t>> cities = FreeVpnConnection::parseValidIds(*cityIds);
  if (!cities) co_return std::nullopt;

  const Task<DataOrFailure<json::Json>> locationsCall = freeVpnRequest(kLocations, scope, current);
  const DataOrFailure<json::Json> places = co_await locationsCall;
  const json::Json* placesData = dataOf(places);
  if (placesData == nullptr || !current()) co_return std::nullopt;
  const auto list = placesData->find("locations");
  if (list == placesData->end()) co_return std::nullopt;
  co_return freeExitLocation(FreeVpnLocation::listFromJson(*list), cities->back());
}

}  // namespace korvel::app
