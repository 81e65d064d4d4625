#pragma once

// The home page shown on a test screen in a given state of its ring, as the page's own loads
// would leave it: the services listed, one of them chosen, the list no longer loading.
//
//   testing::HomeScreenBackend backend(screen, {paris});
//   HomePageState& state = testing::showHomeWith(screen, {paris}, paris, ConnectState::connect);

#include "app/models/active_service.h"
#include "app/pages/home/home_page.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/ui/testing/finder.h"

namespace korvel::app::testing {

inline HomePageState& showHomeWith(screen_testing::AppScreen& screen, const ActiveServiceList& services,
                                   const ActiveServicePtr& selected, ConnectState connect) {
  screen.show(HomePage::create({}));
  screen.tester().pump();
  HomePageState& state = screen.tester().state<HomePageState>(toolkit::ui::find::byType<HomePage>());
  state.update([&] {
    state._servicesList._services = services;
    state._selectedService = selected;
    state._servicesList._servicesLoading = false;
    state.connectState(connect);
  });
  return state;
}

}  // namespace korvel::app::testing
