/*
 * Connects the page widget to its state object and that state to the view: createState makes the
 * state, and its build hands itself to buildLocationSplitView.
 */
#include "app/pages/settings/location_split/location_split_page.h"

#include <memory>

#include "app/pages/settings/location_split/state/location_split_state.h"
#include "app/pages/settings/location_split/view/location_split_view.h"

namespace korvel::app {

std::shared_ptr<toolkit::ui::StateBase> LocationSplitPage::createState() const {
  return std::make_shared<LocationSplitPageState>();
}

toolkit::ui::WidgetPtr LocationSplitPageState::build(toolkit::ui::BuildContext& context) {
  return buildLocationSplitView(*this, context);
}

}  // namespace korvel::app
