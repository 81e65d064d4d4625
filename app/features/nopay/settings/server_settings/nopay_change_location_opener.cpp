/*
 * Reports the screen, wraps the engine in a location source and pushes the page that reads from
 * it, then waits for the route to close.
 */
#include "app/features/nopay/settings/server_settings/nopay_change_location_opener.h"

#include <any>
#include <utility>

#include "app/features/nopay/settings/engine_source/nopay_engine_location_source.h"
#include "app/features/change_location/change_location_route.h"
#include "app/features/nopay/ui/events/nopay_ui_events.h"
#include "app/utils/navigation/app_routes.h"
#include "app/utils/navigation/my_navigator.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;

async::Task<void> openNopayChangeLocation(ui::BuildContext& context, std::shared_ptr<NopayEngine> engine) {
  // Has to come before the source is created: the engine pointer is moved into it there and is
  // null afterwards.
  NopayUiEvents(engine->sink()).screen(NpScreen::a4c2);
  // The source lives as long as the page that holds it.
  std::shared_ptr<NopayEngineLocationSource> source = NopayEngineLocationSource::create({.engine = std::move(engine)});
  // The route's result is discarded, so callers learn only that the page has closed.
  async::Future<std::any> closed = MyNavigator::pushToRight(
      context, kNopayChangeLocationRoute, AppRoutes::page(app_route::changeLocation, ChangeLocationRoute{.nopaySource = source}));
  co_await closed;
}

}  // namespace korvel::app
