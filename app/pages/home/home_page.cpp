/*
 * Draws the logo on the circle background and, while mounted, answers tray keys. A key goes from
 * the desktop tray through HomeTrayActions to answer(), which acts only on the one that opens the
 * tray settings. Mounting registers the handler and binds the tray where there is one; disposing
 * undoes both.
 */
#include "app/pages/home/home_page.h"

#include <string>

#include "app/pages/home/home_tray_actions.h"
#include "app/pages/settings/tray/desktop_tray_page.h"
#include "app/services/tray/desktop_tray.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/indicators.h"
#include "app/widgets/primary_background.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;

namespace {

class HomePageState final : public ui::State<HomePage> {
 public:
  void initState() override {
    // The handler is kept in static storage, so a strong pointer would keep the state alive after
    // the page is gone.
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    HomeTrayActions::setHandler([weak](std::string_view key) { return answer(weak, key); });
    if (DesktopTray::supported()) {
      DesktopTray::instance().bind([](std::string key) { return HomeTrayActions::trayAction(key); },
                                   [weak]() -> ui::BuildContext* {
                                     std::shared_ptr<ui::StateBase> me = weak.lock();
                                     // No context is handed out once the page is unmounted.
                                     return me && me->mounted() ? &me->context() : nullptr;
                                   });
    }
  }

  void dispose() override {
    HomeTrayActions::clearHandler();
    if (DesktopTray::supported()) DesktopTray::instance().unbind();
  }

  ui::WidgetPtr build(ui::BuildContext&) override {
    // The home screen's own background: the circle style.
    return PrimaryBackground::create(
        {.type = BgType::circle, .child = ui::Center::create({.child = AppLogo::create({.height = 64})})});
  }

 private:
  // The keys the home screen answers so far; the others wait for the controls they press.
  static Future<void> answer(const std::weak_ptr<ui::StateBase>& weak, std::string_view key) {
    std::shared_ptr<ui::StateBase> me = weak.lock();
    if (!me || !me->mounted()) return toolkit::async::makeReadyFuture();
    // The fixed status is harmless here because only "vpn" keys depend on it: "settings" gives
    // openTraySettings in any state.
    if (homeTrayActionFor(key, HomeTunnelStatus::disconnected) == HomeTrayAction::openTraySettings) {
      ui::NavigatorState* navigator = ui::Navigator::maybeOf(me->context());
      if (navigator != nullptr) {
        // Going back to the first route before the push keeps repeated "settings" keys from
        // stacking settings pages.
        navigator->popUntil([](const ui::Route& route) { return route.isFirst(); });
        navigator->push(MyNavigator::rightRoute(DesktopTrayPage::kRouteName, DesktopTrayPage::create({}))).ignore();
      }
    }
    return toolkit::async::makeReadyFuture();
  }
};

}  // namespace

std::shared_ptr<ui::StateBase> HomePage::createState() const { return std::make_shared<HomePageState>(); }

}  // namespace korvel::app
