#pragma once

// The home card of the paired entry of the selected service's exit (the notice the pair-entry
// watch reports for it), and its button: the choice page for the exit, after which the exit's
// options are read again while the same account is signed in. The notices the user may close
// get a close button that closes them in the watch.
//
//   if (!card) card = homePairEntryCard(page);

#include "app/pages/home/state/home_page_state.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// Null unless signed in and the watch has a notice for the selected service's exit.
toolkit::ui::WidgetPtr homePairEntryCard(HomePageState& page);
toolkit::async::Task<void> openPairEntryChoice(std::shared_ptr<HomePageState> page, std::string exitServiceId);

}  // namespace korvel::app
