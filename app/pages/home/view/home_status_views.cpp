// The home screen's status looks: the top bar, the connect label, the gear status layer,
// the header chip, the capsule, the title block and the arc status.

#include "app/pages/home/state/home_page_state.h"
#include "app/pages/home/view/home_top_bar.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "app/widgets/home/status/connect_status_label.h"
#include "app/widgets/home/status/primary_app_bar.h"
#include "app/widgets/home/status/vpn_arc_status.h"
#include "app/widgets/home/status/vpn_status_views.h"
#include "app/widgets/home/vpn_gear_status.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr HomePageState::_topBar(ui::BuildContext&) {
  // Both callbacks hold the page weakly, so the bar never keeps it alive. When _mountedPage gives
  // nothing back, the tap does nothing.
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  return PrimaryAppBar::create({.leading = homeAssistantTrigger(),
                                .actions = homeTopBarActions([weak] {
                                  if (auto page = _mountedPage(weak)) page->_openSettings().ignore();
                                }),
                                .onTap = [weak] {
                                  if (auto page = _mountedPage(weak)) page->_animateSheet(false).ignore();
                                }});
}

ui::WidgetPtr HomePageState::_buildConnectLabel(ui::BuildContext& context) {
  return _connectLabel(context, ConnectLabelFlag::variant().value());
}

bool HomePageState::_connectLabelShown(ConnectLabelVariant variant) const {
  // A caller may ask for a variant that is not in force: with the flag at b, asking for a gives
  // false. That keeps _connectLabelKey on a single label, which a global key needs.
  if (variant == ConnectLabelVariant::off || variant != ConnectLabelFlag::variant().value()) return false;
  if (hidesConnectLabel(_design())) return false;
  // Variant a shows whatever the ring fit found. Any other variant also needs _connectLabelFits,
  // which starts true, so the label can be built before the fit has judged it.
  return variant == ConnectLabelVariant::a || _ringFit._connectLabelFits;
}

ui::WidgetPtr HomePageState::_connectLabel(ui::BuildContext&, ConnectLabelVariant variant) {
  if (!_connectLabelShown(variant)) return nullptr;
  const VpnStatusDesign design = _design();
  std::function<void()> press;
  // While the ring is not tappable, press stays empty and the label gets no press action; the gear
  // status below follows the same rule.
  if (_isRingTappable()) {
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    press = [weak] {
      if (auto page = _mountedPage(weak)) page->_pressConnectButton().ignore();
    };
  }
  // Two settings follow from the design. For current, showStatus is true and darkStateColors
  // false; for ring, showStatus is false and darkStateColors true.
  ui::WidgetPtr label = ConnectStatusLabel::create(
      {.variant = variant,
       .phase = _statusPhase(),
       .city = _statusCity(),
       .onPressed = std::move(press),
       .showStatus = design != VpnStatusDesign::ring && design != VpnStatusDesign::capsule &&
                     design != VpnStatusDesign::accent,
       .darkStateColors = design != VpnStatusDesign::current});
  // Only the variant in force is built, so the ring fit finds the one label by its key.
  return ui::KeyedSubtree::create({.key = _keys._connectLabelKey, .child = std::move(label)});
}

ui::WidgetPtr HomePageState::_buildHeaderChipLayer(ui::BuildContext&) {
  // Null means there is no layer for this design. Otherwise left and right of 0 stretch the slot
  // across the stack, so Center has a width to centre in, and the height factor of 1 keeps the
  // slot as tall as the chip.
  if (_design() != VpnStatusDesign::header) return nullptr;
  // Centred 62 below the top safe inset: the stack begins under the 56 of the top bar.
  return ui::Positioned::create(
      {.left = 0,
       .top = 6,
       .right = 0,
       .child = ui::Center::create({.heightFactor = 1, .child = VpnHeaderChip::create({.phase = _statusPhase()})})});
}

ui::WidgetPtr HomePageState::_buildStatusLayer(ui::BuildContext&) {
  const VpnStatusDesign design = _design();
  if (!isGearDesign(design)) return nullptr;
  std::function<void()> press;
  if (_isRingTappable()) {
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    press = [weak] {
      if (auto page = _mountedPage(weak)) page->_pressConnectButton().ignore();
    };
  }
  // Only top and right are pinned, so the status keeps its own width and sits 8 in from the right
  // edge. The key lets the page measure it.
  return ui::Positioned::create(
      {.top = 0,
       .right = 8,
       .child = VpnGearStatus::create(
           {.key = _keys._statusRowKey, .phase = _statusPhase(), .design = design, .onTap = std::move(press)})});
}

ui::WidgetPtr HomePageState::_statusCapsule(ui::BuildContext&) {
  if (_design() != VpnStatusDesign::capsule) return nullptr;
  return VpnStatusCapsule::create({.phase = _statusPhase(), .country = _statusCountry(), .address = _statusIp()});
}

ui::WidgetPtr HomePageState::_statusBlock(ui::BuildContext&) {
  // The block needs both the ring design and variant b. In that pairing the connect label is built
  // with showStatus false, while this block is given the phase.
  if (_design() != VpnStatusDesign::ring || ConnectLabelFlag::variant().value() != ConnectLabelVariant::b) return nullptr;
  return VpnStatusBlock::create({.phase = _statusPhase(), .country = _statusCountry()});
}

ui::WidgetPtr HomePageState::_arcStatus(ui::BuildContext&, double ringSize) {
  // A ring size of 0 or less gives no arc even in the arc design, while 240 gives an arc of size
  // 240.
  if (_design() != VpnStatusDesign::arc || ringSize <= 0) return nullptr;
  return VpnArcStatus::create({.phase = _statusPhase(), .size = ringSize, .country = _statusCountry()});
}

}  // namespace korvel::app
