// Whether now is a calm moment for the store-review prompt to ask for a rating: the home page
// is in front of the user (mounted, its route on top, the app resumed) and offers no trial of
// its own at the same time.

#include "app/pages/home/state/home_page_state.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"

namespace korvel::app {

namespace ui = toolkit::ui;

bool HomePageState::_storeReviewMoment() {
  if (!mounted()) return false;
  // A page outside any route (the app's only screen) counts as the current one.
  if (const ui::ModalRoute* route = ui::ModalRoute::of(context()); route != nullptr && !route->isCurrent()) {
    return false;
  }
  if (_lifecycleBinding == nullptr || _lifecycleBinding->lifecycleState() != ui::AppLifecycleState::resumed) {
    return false;
  }
  return !_free._trialOffer;
}

}  // namespace korvel::app
