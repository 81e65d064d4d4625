// The protocol pill under the ring and its menu: the protocols the selected service offers
// (a divider after the leading group, the no-IPv6 mark where the catalogue says so), then the
// protocols to reinstall, shown but not selectable. A pick goes to the protocol choice; the
// pill is dimmed and closed while a switch runs or the tunnel is connecting or stopping.

#include <algorithm>
#include <string>
#include <vector>

#include "app/pages/home/state/home_page_state.h"
#include "app/services/active_services/reinstall_required_protocols.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/utils/navigation/tv_device.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "app/widgets/badges.h"
#include "app/widgets/home/protocol/protocol_labels.h"
#include "app/widgets/home/protocol/protocol_pill.h"
#include "app/widgets/korvel_palette.h"
#include "lib/json/json.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

bool contains(const std::vector<VPNProtocolType>& list, VPNProtocolType kind) {
  return std::find(list.begin(), list.end(), kind) != list.end();
}

}  // namespace

// The result depends on the items passed in, so the caller hands over each protocol the menu
// lists, the unselectable ones included. Where no text direction is set above this context,
// left-to-right is used.
double HomePageState::_protocolPillWidth(ui::BuildContext& context, const std::vector<VPNProtocolType>& items) {
  return protocolPillWidth({.title = _text("vpn_protocol"),
                            .items = items,
                            .screenWidth = ui::MediaQuery::of(context).size.width,
                            .textScale = ui::MediaQuery::textScaleFactorOf(context),
                            .direction = ui::Directionality::maybeOf(context).value_or(ui::TextDirection::ltr)});
}

// Collects the rows that are shown but can't be picked. The list is empty without a selected
// service, and also for a Draxo-only service, whose offer _availableProtocols() cuts down to
// Draxo. Otherwise it keeps the order of reinstallRequiredProtocols().
std::vector<VPNProtocolType> HomePageState::_reinstallMenuProtocols() const {
  if (!_selectedService || _draxoOnlyService(_selectedService.get())) return {};
  std::vector<VPNProtocolType> out;
  for (VPNProtocolType kind : reinstallRequiredProtocols(*_selectedService, _protocolChoice._catalogAvailableIds)) {
    if (kind == VPNProtocolType::korvelDraxo && DraxoVPNProtocol::nativeMissing()) continue;
    if (!VPNProtocolFactory::isProtocolSupportedOnPlatform(kind)) continue;
    out.push_back(kind);
  }
  return out;
}

// Works out what to display without changing _protocol. The held protocol wins if it is offered or
// in extra, even when nothing is offered; then the first offered one; then nullopt. With {A, B}
// offered and C held, the answer is A, but with C in extra it stays C.
std::optional<VPNProtocolType> HomePageState::_shownProtocol(const std::vector<VPNProtocolType>& extra) const {
  const std::vector<VPNProtocolType> available = _availableProtocols();
  if (contains(available, _protocol) || contains(extra, _protocol)) return _protocol;
  if (available.empty()) return std::nullopt;
  return available.front();
}

ui::WidgetPtr HomePageState::_protocolPill(ui::BuildContext& context) {
  if (TvDevice::isOn()) return nullptr;
  // While the test drive holds the tunnel the pill is its own.
  if (ui::WidgetPtr pill = _nopay.protocolPill()) {
    // Both kinds of pill carry the same key, so code that uses the key reaches whichever one is on
    // the page.
    return ui::KeyedSubtree::create({.key = _keys._protocolPillKey, .child = std::move(pill)});
  }
  const std::vector<VPNProtocolType> available = _availableProtocols();
  // Past this check available.front() is valid, which the fallback for the shown protocol relies
  // on.
  if (!_selectedService || available.empty()) return nullptr;
  const std::vector<VPNProtocolType> reinstall = _reinstallMenuProtocols();
  const std::optional<VPNProtocolType> leading = VPNProtocolFactory::lastLeadingProtocol(available);
  // The reinstall list goes in as extra, so a held protocol that needs a reinstall stays on the
  // pill instead of giving way to the first offered one.
  const VPNProtocolType shown = _shownProtocol(reinstall).value_or(available.front());
  const bool busy =
      _connectState == ConnectState::connecting || _connectState == ConnectState::disconnecting || _switch._switching;

  std::vector<ProtocolMenuEntry> entries;
  for (VPNProtocolType protocol : available) {
    ui::WidgetPtr noIpv6;
    // The catalogue set holds backend names, not enum values, hence the conversion. Without a
    // match noIpv6 stays null and the label gets no mark.
    if (_protocolChoice._catalogIpv6UnsupportedIds.contains(std::string(backendName(protocol))))
      noIpv6 = NoIpv6Badge::create({});
    entries.push_back({.protocol = protocol, .content = protocolLabel(protocol, protocolItemStyle(), noIpv6)});
    // An entry without a protocol is the divider. With {A, B, C} offered and B as the last leading
    // one, the menu reads A, B, divider, C; with no leading protocol there is no divider.
    if (leading && protocol == *leading) entries.push_back({.protocol = std::nullopt, .enabled = false});
  }
  const std::string reinstallText = _text("protocol_status_reinstall_required");
  for (VPNProtocolType protocol : reinstall) {
    ui::WidgetPtr note =
        ui::Text::create({.data = reinstallText,
                          .style = protocolItemStyle(KorvelPalette::dimCaption).copyWith({.fontSize = 12}),
                          .maxLines = 2});
    entries.push_back({.protocol = protocol,
                       .enabled = false,
                       .content = protocolLabel(protocol, protocolItemStyle(KorvelPalette::dimCaption), note)});
  }
  // The width is measured over the reinstall rows too, since they stand in the same menu.
  std::vector<VPNProtocolType> measured = available;
  measured.insert(measured.end(), reinstall.begin(), reinstall.end());

  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  return ProtocolPill::create({
      .key = _keys._protocolPillKey,
      .title = _text("vpn_protocol"),
      .entries = std::move(entries),
      .shown = selectedProtocolLabel(shown),
      .busy = busy,
      .maxWidth = _protocolPillWidth(context, measured),
      .onPicked =
          [this, weak](VPNProtocolType picked) {
            // The callback can outlive the page, so the weak pointer is locked before mounted()
            // touches this; the lock then keeps the state alive for the rest of the call.
            const std::shared_ptr<ui::StateBase> alive = weak.lock();
            if (!alive || !mounted()) return;
            // The comparison is with the held protocol, not the shown one. Picking the held
            // protocol again sends no event but still goes on to the protocol choice, while
            // picking a fallback that is merely shown counts as a change.
            if (picked != _protocol) AppActionEvents::setting("protocol", std::string(backendName(picked)));
            _customerPicksProtocol(picked).ignore();
          },
  });
}

}  // namespace korvel::app
