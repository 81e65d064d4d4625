/*
 * Gathers what the location split page needs and builds it only when every part was read.
 * Configuration, presets and active services are read one after another, and after each wait the
 * scope and the caller's test are checked again. Losing currency returns null silently, while a
 * bad reply or a failed read throws, is logged at debug level and also returns null. The caller
 * therefore has to test currency itself before it treats null as an error.
 */
#include "app/features/assistant/navigation/zel_location_split_page.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/models/location_split_config.h"
#include "app/models/traffic_preset.h"
#include "app/services/active_services/get_active_services.h"
#include "app/services/split_intent/location_split_request.h"
#include "app/utils/navigation/app_routes.h"
#include "app/widgets/settings/location_split/location_split_route.h"
#include "lib/log/log.h"

namespace korvel::app {

namespace {

// Thrown and caught inside zelLocationSplitPage, so each unusable reply takes the same way out as
// an exception from a request or a parser.
struct Unavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace

toolkit::async::Task<toolkit::ui::WidgetPtr> zelLocationSplitPage(AccountRequestScope scope, CurrencyTest isCurrent) {
  // An unset test counts as current; the scope must hold in either case.
  const auto current = [&] { return scope.isCurrent() && (!isCurrent || isCurrent()); };
  try {
    if (!current()) co_return nullptr;
    toolkit::async::Task<json::Json> readingConfig = locationSplitRequest("", scope, isCurrent);
    const json::Json configReply = co_await readingConfig;
    if (!current()) co_return nullptr;
    // The shape is checked before at("data") is read, so the debug line names the part that was
    // unusable.
    if (!configReply.is_object() || !configReply.contains("data") || !configReply.at("data").is_object()) {
      throw Unavailable("configuration without data");
    }
    LocationSplitConfig config = LocationSplitConfig::fromJson(configReply.at("data"));

    toolkit::async::Task<json::Json> readingPresets = locationSplitRequest("/presets", scope, isCurrent);
    const json::Json presetsReply = co_await readingPresets;
    if (!current()) co_return nullptr;
    if (!presetsReply.is_object() || !presetsReply.contains("data") || !presetsReply.at("data").is_array()) {
      throw Unavailable("presets without data");
    }
    std::vector<TrafficPreset> presets;
    for (const json::Json& preset : presetsReply.at("data")) {
      // One malformed preset rejects the whole library; the page is never opened with a partial
      // list.
      if (!preset.is_object()) throw Unavailable("a preset is not an object");
      presets.push_back(TrafficPreset::fromJson(preset));
    }

    toolkit::async::Task<DataOrFailure<ActiveServiceList>> readingServices =
        getActiveServices({.accountScope = scope, .isCurrent = isCurrent});
    const DataOrFailure<ActiveServiceList> services = co_await readingServices;
    if (!current()) co_return nullptr;
    if (!services.isSuccess() || !services.data()) throw Unavailable("active services unreadable");

    // Copied before config is moved into the route. The initializers run in order, so reading the
    // id after .config would read a moved-from object.
    std::string entry = config.entryServiceId;
    co_return AppRoutes::page(app_route::locationSplit, LocationSplitRoute{.accountScope = scope,
                                                                          .isCurrent = isCurrent,
                                                                          .config = std::move(config),
                                                                          .savedEntryServiceId = std::move(entry),
                                                                          .services = *services.data(),
                                                                          .presetLibrary = std::move(presets)});
  } catch (const std::exception& error) {
    log::debug("ZEL", std::string("\u26A0\uFE0F [ZEL] location split unavailable: ") + error.what());
  }
  // Reached only after the catch.
  co_return nullptr;
}

}  // namespace korvel::app
