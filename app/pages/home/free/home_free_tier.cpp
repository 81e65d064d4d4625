// The free tier and the trial offers on the home screen, and the openers of the server
// settings, split exits and share load.

#include "app/pages/home/state/home_page_state.h"

namespace korvel::app {

namespace ui = toolkit::ui;

void HomePageState::_initFreeTier() {}

void HomePageState::_disposeFreeTier() {}

ui::WidgetList HomePageState::_sheetActiveExtras(ui::BuildContext&) { return {}; }

ui::WidgetList HomePageState::_sheetFreeCards(ui::BuildContext&) { return {}; }

ui::WidgetPtr HomePageState::_freeHomeCard(ui::BuildContext&) { return nullptr; }

toolkit::async::Task<void> HomePageState::_openServerSettings(ActiveServicePtr) { co_return; }

toolkit::async::Task<void> HomePageState::_openShareLoadSettings(ActiveServicePtr) { co_return; }

ui::WidgetPtr HomePageState::_splitExitRowNotice(ui::BuildContext&, const ActiveServicePtr&) { return nullptr; }

void HomePageState::_showSplitExitNotice() {}

toolkit::async::Task<void> HomePageState::_showFreeProblem(FreeVpnError, ActiveServicePtr) { co_return; }

}  // namespace korvel::app
