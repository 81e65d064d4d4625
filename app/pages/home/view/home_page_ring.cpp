// The power ring in its slot: what it is given on every redraw and what its presses do.

#include "app/pages/home/state/home_page_state.h"
#include "app/widgets/home/power_ring.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace ui = toolkit::ui;

void HomePageState::_onRingPressDown() { update([this] { _buttonPressed = true; }); }

// The connection control lets go of _buttonPressed when it acts on the press.
void HomePageState::_onRingPressed() { _pressConnectButton().ignore(); }

void HomePageState::_onRingPressCancel() { update([this] { _buttonPressed = false; }); }

ui::WidgetPtr HomePageState::_powerRing(ui::BuildContext& context) {
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  auto page = [weak]() { return std::static_pointer_cast<HomePageState>(weak.lock()); };
  const ConnectLabelPhase phase = _statusPhase();
  std::optional<std::string> flagCode;
  if (const ActiveServicePtr service = _statusService(); service && !service->flag().empty()) {
    flagCode = service->flag();
  }
  return PowerRing::create(
      {.key = ui::ValueKey<std::string>::make("power-ring"),
       .phase = phase,
       .design = _design(),
       .fitSize = _ringFit._ringFitSize,
       .compact = _ringFit._compactLayout,
       .tight = _ringFit._tightLayout,
       .pressed = _buttonPressed,
       .enabled = _isMainActionEnabled(),
       .tappable = _isRingTappable(),
       .onPressDown = [page] { if (auto p = page(); p && p->mounted()) p->_onRingPressDown(); },
       .onPressed = [page] { if (auto p = page(); p && p->mounted()) p->_onRingPressed(); },
       .onPressCancel = [page] { if (auto p = page(); p && p->mounted()) p->_onRingPressCancel(); },
       // An output for the ring fit, read after the frame: stored without a redraw.
       .onNaturalSide = [page](double side) { if (auto p = page()) p->_ringFit._ringNaturalSize = side; },
       .focusNode = _keys._connectFocus,
       .flagCode = std::move(flagCode),
       // Design arc: the status set along the ring, for the side the ring settles on.
       .arcStatus =
           [page](double side) -> ui::WidgetPtr {
             auto p = page();
             if (!p || !p->mounted()) return nullptr;
             return p->_arcStatus(p->context(), side);
           },
       .semanticLabel =
           ui::Localizations::of(context).tr(phase == ConnectLabelPhase::on ? "tv_disconnect" : "tv_connect")});
}

}  // namespace korvel::app
