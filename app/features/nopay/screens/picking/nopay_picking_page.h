#pragma once

// NopayPickingPage: the full screen that shows a flow A route pick while the test drive
// starts: a scheme of the route, a title, where the user is, the card of steps with the live
// probe answers, a note that the test time does not run yet, and the stop link. It holds no
// pick logic: it redraws from the engine's home view on every change. Minimise closes it
// while the pick goes on; stop asks for confirmation, then cancels the pick (live engine
// only) and closes it. Its events go to the engine's event sink.
//
//   std::shared_ptr<ui::PageRoute> route = showNopayPickingPage(context, engine);
//   ... the start ends ...
//   closeNopayPickingPage(route);     // nothing when the user closed it already
//
// A start's outcome is never shown here: the flow's controller reports it after closing the
// page.

#include <memory>

#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/navigation/page_route.h"

namespace korvel::app {

struct NopayPickingPageProps {
  toolkit::ui::KeyRef key;
  std::shared_ptr<NopayEngine> engine;
};

class NopayPickingPage final
    : public toolkit::ui::PropsWidget<NopayPickingPage, toolkit::ui::StatefulWidget, NopayPickingPageProps> {
 public:
  static constexpr const char* kRouteName = "Nopay Picking Page";
  static constexpr const char* kPageKey = "nopay-picking-page";
  static constexpr const char* kCloseKey = "nopay-picking-close";
  static constexpr const char* kStopKey = "nopay-picking-stop";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// Pushes a picking page for `engine` on a new page route named "Nopay Picking Page" and
// answers that route: it is active (Route::isActive) while the page is open.
std::shared_ptr<toolkit::ui::PageRoute> showNopayPickingPage(toolkit::ui::BuildContext& context,
                                                             std::shared_ptr<NopayEngine> engine);
// Takes the page's route out of its navigator without its exit animation when it is still
// there; nothing for none or a route already gone.
void closeNopayPickingPage(const std::shared_ptr<toolkit::ui::Route>& route);

}  // namespace korvel::app
