#pragma once

// openNopayChangeLocation: the change-location page in its test-drive mode, over the engine's
// location source. Records the screen A4c2, pushes the page under "Nopay Change Location
// Page" (every other setting of the page at its default) and completes when the page is
// closed. The server settings page's change-location button and flow A's change of country
// open it this way.
//
//   co_await openNopayChangeLocation(context, engine);

#include <memory>

#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

inline constexpr const char* kNopayChangeLocationRoute = "Nopay Change Location Page";

toolkit::async::Task<void> openNopayChangeLocation(toolkit::ui::BuildContext& context,
                                                   std::shared_ptr<NopayEngine> engine);

}  // namespace korvel::app
