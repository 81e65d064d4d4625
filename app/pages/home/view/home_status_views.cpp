// The home screen's status looks: the connect label, the status layer of the design in
// force, the home error notice and the home banners.

#include "app/pages/home/state/home_page_state.h"
#include "app/widgets/home/vpn_gear_status.h"
#include "app/widgets/korvel_app_bar.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr HomePageState::_topBar(ui::BuildContext&) {
  return KorvelAppBar::create({.automaticallyImplyLeading = false});
}

ui::WidgetPtr HomePageState::_buildConnectLabel(ui::BuildContext&) { return nullptr; }

ui::WidgetPtr HomePageState::_buildStatusLayer(ui::BuildContext&) {
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  const VpnStatusDesign design = _design();
  if (!isGearDesign(design)) return nullptr;
  std::function<void()> press;
  if (_isRingTappable()) {
    press = [weak] {
      auto page = std::static_pointer_cast<HomePageState>(weak.lock());
      if (page && page->mounted()) page->_pressConnectButton().ignore();
    };
  }
  return ui::Positioned::create(
      {.top = 0,
       .right = 8,
       .child = VpnGearStatus::create(
           {.key = _statusRowKey, .phase = _statusPhase(), .design = design, .onTap = std::move(press)})});
}

ui::WidgetPtr HomePageState::_buildHomeErrorNotice(ui::BuildContext&) { return nullptr; }

ui::WidgetPtr HomePageState::_buildUpdateBanner(ui::BuildContext&) { return nullptr; }

ui::WidgetPtr HomePageState::_buildInvitationStrip(ui::BuildContext&) { return nullptr; }

}  // namespace korvel::app
