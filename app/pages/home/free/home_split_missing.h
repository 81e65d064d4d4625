#pragma once

// The home card of a split whose exits the account no longer has (the missing-exit watch's
// set, until the user dismisses it), and its button: the split editor opened directly; a
// split saved there is checked again at once; when the editor cannot open, the settings of
// the split's service instead.
//
//   if (!card) card = homeSplitMissingCard(page);

#include "app/pages/home/state/home_page_state.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// Signed in and the watch reports missing exits.
bool homeSplitMissing();
// Null unless homeSplitMissing.
toolkit::ui::WidgetPtr homeSplitMissingCard(HomePageState& page);
toolkit::async::Task<void> openSplitMissing(std::shared_ptr<HomePageState> page);

}  // namespace korvel::app
