// Moving the services sheet from the page: jumping or animating it open or closed, and what
// the page does after the sheet moved.

#include "app/pages/home/state/home_page_state.h"

namespace korvel::app {

void HomePageState::_jumpSheet(bool open) { update([this, open] { _sheetOpen = open; }); }

toolkit::async::Task<void> HomePageState::_animateSheet(bool open) {
  _jumpSheet(open);
  co_return;
}

void HomePageState::_onVpnSheetMoved() {}

}  // namespace korvel::app
