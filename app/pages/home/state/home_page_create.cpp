/*
 * Creates the fresh state object that backs a HomePage, under shared ownership.
 */
#include "app/pages/home/home_page.h"
#include "app/pages/home/state/home_page_state.h"

namespace korvel::app {

std::shared_ptr<toolkit::ui::StateBase> HomePage::createState() const { return std::make_shared<HomePageState>(); }

}  // namespace korvel::app
