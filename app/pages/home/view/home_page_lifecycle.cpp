// The home page's set-up and tear-down: what it listens to, starts, binds and publishes while
// it is mounted, and releases when it goes.

#include <string>

#include "app/pages/home/home_tray_actions.h"
#include "app/pages/settings/tray/desktop_tray_page.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/services/tray/desktop_tray.h"
#include "app/utils/navigation/my_navigator.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The keys the home screen answers so far; the others wait for the controls they press.
toolkit::async::Future<void> answerTrayKey(const std::weak_ptr<ui::StateBase>& weak, std::string_view key) {
  std::shared_ptr<ui::StateBase> me = weak.lock();
  if (!me || !me->mounted()) return toolkit::async::makeReadyFuture();
  if (homeTrayActionFor(key, HomeTunnelStatus::disconnected) == HomeTrayAction::openTraySettings) {
    ui::NavigatorState* navigator = ui::Navigator::maybeOf(me->context());
    if (navigator != nullptr) {
      navigator->popUntil([](const ui::Route& route) { return route.isFirst(); });
      navigator->push(MyNavigator::rightRoute(DesktopTrayPage::kRouteName, DesktopTrayPage::create({}))).ignore();
    }
  }
  return toolkit::async::makeReadyFuture();
}

}  // namespace

void HomePageState::initState() {
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  HomeTrayActions::setHandler([weak](std::string_view key) { return answerTrayKey(weak, key); });
  if (DesktopTray::supported()) {
    DesktopTray::instance().bind([](std::string key) { return HomeTrayActions::trayAction(key); },
                                 [weak]() -> ui::BuildContext* {
                                   std::shared_ptr<ui::StateBase> me = weak.lock();
                                   return me && me->mounted() ? &me->context() : nullptr;
                                 });
  }
}

void HomePageState::dispose() {
  HomeTrayActions::clearHandler();
  if (DesktopTray::supported()) DesktopTray::instance().unbind();
}

void HomePageState::didChangeAppLifecycleState(ui::AppLifecycleState) {}

void HomePageState::_servicesPollTick() {}

void HomePageState::_jumpSheet(bool open) { update([this, open] { _sheetOpen = open; }); }

toolkit::async::Task<void> HomePageState::_animateSheet(bool open) {
  _jumpSheet(open);
  co_return;
}

}  // namespace korvel::app
