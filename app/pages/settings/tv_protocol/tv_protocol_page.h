#pragma once

// TvProtocolPage: the TV screen for choosing the VPN protocol with the remote. It lists the
// automatic choice and then the service's protocols; the row in force is marked. Choosing
// the marked row leaves without a result; any other row leaves with a TvProtocolChoice
// (no protocol: automatic), after a confirmation while the tunnel is up.
//
//   auto route = TvProtocolPage::route({.protocols = offered, .current = VPNProtocolType::wireguard,
//                                       .automatic = false, .connected = true,
//                                       .labelBuilder = protocolLabel});
//   std::optional<TvProtocolChoice> choice = co_await navigator.pushFor<TvProtocolChoice>(route);

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/services/protocols/vpn_protocol_type.h"
#include "platform/toolkit/ui/widgets/navigation/page_route.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

// What the page answers when something changes: a protocol, or none for automatic.
struct TvProtocolChoice {
  std::optional<VPNProtocolType> protocol;
  bool operator==(const TvProtocolChoice&) const = default;
};

using ProtocolLabelBuilder = std::function<toolkit::ui::WidgetPtr(toolkit::ui::BuildContext&, VPNProtocolType)>;

struct TvProtocolPageProps {
  toolkit::ui::KeyRef key;
  // The protocols the service offers, in the order shown.
  std::vector<VPNProtocolType> protocols;
  // The protocol in use or selected.
  VPNProtocolType current = VPNProtocolType::korvel;
  // No preferred protocol: the choice is made automatically.
  bool automatic = true;
  // The tunnel is up, so a change disconnects it (and is confirmed first).
  bool connected = false;
  // Draws a protocol's row label; unset: its display name.
  ProtocolLabelBuilder labelBuilder;
};

class TvProtocolPage final
    : public toolkit::ui::PropsWidget<TvProtocolPage, toolkit::ui::StatefulWidget, TvProtocolPageProps> {
 public:
  static constexpr const char* kRouteName = "TV Protocol Page";
  static constexpr double kRowRadius = 14;

  // Keys of the rows and of the confirmation's buttons.
  static toolkit::ui::KeyRef automaticRowKey();
  static toolkit::ui::KeyRef protocolRowKey(VPNProtocolType type);
  static toolkit::ui::KeyRef confirmSwitchKey();
  static toolkit::ui::KeyRef cancelSwitchKey();

  // The page in a route named kRouteName; it pops with a TvProtocolChoice or nothing.
  static std::shared_ptr<toolkit::ui::PageRoute> route(TvProtocolPageProps props);

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
