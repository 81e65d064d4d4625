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

// Moves whichever sheet is attached, the services sheet first. With neither attached only
// _sheetOpen changes. Closing first scrolls the list to its top, so the collapsed sheet does not
// show the middle of it.
void HomePageState::_jumpSheet(bool open) {
  if (_sheet._vpnSheetController->isAttached()) {
    if (!open && _sheet._homeSheetScroll && _sheet._homeSheetScroll->hasClients()) _sheet._homeSheetScroll->jumpTo(0);
    // The sheet clamps these to its highest and its collapsed stop.
    _sheet._vpnSheetController->jumpTo(open ? 1.0 : 0.0);
  } else if (_sheet._homeSheetController->isAttached()) {
    // std::clamp needs a lower bound no greater than the upper one, hence the max: a minimum of
    // 0.3 and a maximum of 0.25 give 0.3 for both bounds.
    _sheet._homeSheetController->jumpTo(std::clamp(open ? 0.6 : _sheet._homeSheetMinSize, _sheet._homeSheetMinSize,
                                                   std::max(_sheet._homeSheetMinSize, _sheet._homeSheetMaxSize)));
  }
  _sheet._sheetOpen = open;
}

toolkit::async::Task<void> HomePageState::_animateSheet(bool open) {
  // Set before the animation, so code that reads it during the 300 ms already sees the target
  // state.
  _sheet._sheetOpen = open;
  if (_sheet._vpnSheetController->isAttached()) {
    if (!open && _sheet._homeSheetScroll && _sheet._homeSheetScroll->hasClients()) _sheet._homeSheetScroll->jumpTo(0);
    auto run = _sheet._vpnSheetController->animateTo(open ? 1.0 : 0.0, 300ms, ui::Curves::easeInOut);
    // Nothing of the page is used after this wait. A step added here would first need the mounted
    // check that _changeSharedLocation makes.
    co_await run;
  } else if (_sheet._homeSheetController->isAttached()) {
    const double target = std::clamp(open ? 0.6 : _sheet._homeSheetMinSize, _sheet._homeSheetMinSize,
                                     std::max(_sheet._homeSheetMinSize, _sheet._homeSheetMaxSize));
    auto run = _sheet._homeSheetController->animateTo(target, 300ms, ui::Curves::easeInOut);
    co_await run;
  }
}

void HomePageState::_toggleVpnSheet(double openSize, double closedSize) {
  if (!_sheet._homeSheetController->isAttached()) return;
  // The midpoint decides: between 0.6 and 0.2, a sheet below 0.4 opens and one at 0.4 or above
  // closes.
  const bool opens = _sheet._homeSheetController->size() < (openSize + closedSize) / 2;
  _sheet._homeSheetController->animateTo(opens ? openSize : closedSize, 300ms, ui::Curves::easeInOut).ignore();
  if (!opens && TvDevice::isOn() && _keys._connectFocus) _keys._connectFocus->requestFocus();
}

void HomePageState::_onVpnSheetMoved() {
  // The controller may report several moves in one frame; they are gathered into one check after
  // it.
  if (!mounted() || _sheet._sheetMovePending) return;
  _sheet._sheetMovePending = true;
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  ui::WidgetsBinding::of(context()).addPostFrameCallback([weak](ui::MonoTime) {
    auto page = std::static_pointer_cast<HomePageState>(weak.lock());
    if (!page) return;
    page->_sheet._sheetMovePending = false;
    if (page->mounted()) page->_syncSheetCoverState();
  });
  ui::WidgetsBinding::of(context()).scheduleFrame();
}

void HomePageState::_syncSheetCoverState() {
  if (!mounted()) return;
  const bool covering = _sheet._vpnSheetController->isAttached() &&
                        _sheet._vpnSheetController->size() > _sheet._vpnSheetMinSize.value_or(0.0) + 0.005;
  // This return also ends a loop: each build of the sheet queues _onVpnSheetMoved, so an update
  // without a change would lead to build after build.
  if (covering == _sheet._sheetCovering) return;
  update([this, covering] { _sheet._sheetCovering = covering; });
}

}  // namespace korvel::app
