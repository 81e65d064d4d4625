// Moving the sheets from the page (the tray, the power button, taps outside the sheet) and
// following where the services sheet stands: whether it covers the cards under the ring.

#include <algorithm>
#include <chrono>

#include "app/pages/home/state/home_page_state.h"
#include "app/utils/navigation/tv_device.h"
#include "platform/toolkit/ui/animation/curves/curves.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using namespace std::chrono_literals;

void HomePageState::_jumpSheet(bool open) {
  if (_vpnSheetController->isAttached()) {
    if (!open && _homeSheetScroll && _homeSheetScroll->hasClients()) _homeSheetScroll->jumpTo(0);
    // The sheet clamps these to its highest and its collapsed stop.
    _vpnSheetController->jumpTo(open ? 1.0 : 0.0);
  } else if (_homeSheetController->isAttached()) {
    _homeSheetController->jumpTo(
        std::clamp(open ? 0.6 : _homeSheetMinSize, _homeSheetMinSize, std::max(_homeSheetMinSize, _homeSheetMaxSize)));
  }
  _sheetOpen = open;
}

toolkit::async::Task<void> HomePageState::_animateSheet(bool open) {
  _sheetOpen = open;
  if (_vpnSheetController->isAttached()) {
    if (!open && _homeSheetScroll && _homeSheetScroll->hasClients()) _homeSheetScroll->jumpTo(0);
    auto run = _vpnSheetController->animateTo(open ? 1.0 : 0.0, 300ms, ui::Curves::easeInOut);
    co_await run;
  } else if (_homeSheetController->isAttached()) {
    const double target =
        std::clamp(open ? 0.6 : _homeSheetMinSize, _homeSheetMinSize, std::max(_homeSheetMinSize, _homeSheetMaxSize));
    auto run = _homeSheetController->animateTo(target, 300ms, ui::Curves::easeInOut);
    co_await run;
  }
}

void HomePageState::_toggleVpnSheet(double openSize, double closedSize) {
  if (!_homeSheetController->isAttached()) return;
  const bool opens = _homeSheetController->size() < (openSize + closedSize) / 2;
  _homeSheetController->animateTo(opens ? openSize : closedSize, 300ms, ui::Curves::easeInOut).ignore();
  if (!opens && TvDevice::isOn() && _connectFocus) _connectFocus->requestFocus();
}

void HomePageState::_onVpnSheetMoved() {
  if (!mounted() || _sheetMovePending) return;
  _sheetMovePending = true;
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  ui::WidgetsBinding::of(context()).addPostFrameCallback([weak](ui::MonoTime) {
    auto page = std::static_pointer_cast<HomePageState>(weak.lock());
    if (!page) return;
    page->_sheetMovePending = false;
    if (page->mounted()) page->_syncSheetCoverState();
  });
  ui::WidgetsBinding::of(context()).scheduleFrame();
}

void HomePageState::_syncSheetCoverState() {
  if (!mounted()) return;
  const bool covering =
      _vpnSheetController->isAttached() && _vpnSheetController->size() > _vpnSheetMinSize.value_or(0.0) + 0.005;
  if (covering == _sheetCovering) return;
  update([this, covering] { _sheetCovering = covering; });
}

}  // namespace korvel::app
