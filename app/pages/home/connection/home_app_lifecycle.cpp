// The page's reactions to the app going to the background and coming back, and to the
// network, wake-up and updater events that concern the live tunnel.

#include "app/pages/home/state/home_page_state.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Task;

void HomePageState::_initConnectionReactions() {}

void HomePageState::_disposeConnectionReactions() {}

void HomePageState::didChangeAppLifecycleState(ui::AppLifecycleState state) {
  _appInactive = state == ui::AppLifecycleState::inactive;
  if (state == ui::AppLifecycleState::paused || state == ui::AppLifecycleState::hidden) {
    _appInBackground = true;
    _wasBackgrounded = true;
    return;
  }
  if (state != ui::AppLifecycleState::resumed) return;
  const bool wasAway = _appInBackground;
  _appInBackground = false;
  if (wasAway) update([this] { _trialDismissed = false; });
  _resumeFromBackground().ignore();
}

Task<void> HomePageState::_resumeFromBackground() {
  // Held for the whole run: the page may be unmounted while it waits.
  const std::shared_ptr<ui::StateBase> keep = shared_from_this();
  _revalidateActiveServersInBackground().ignore();
  co_await _checkInitialVpnStatus();
  if (!mounted()) co_return;
  co_await _loadActiveServers();
}

}  // namespace korvel::app
