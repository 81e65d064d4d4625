#pragma once

// TvConsolesPage: helps a user whose games console or smart TV cannot run the VPN client,
// with two independent aids on one screen (route name "TV Consoles Page", opened from the
// settings page's "tv_consoles_nav_title" entry):
//
// - Smart DNS: the service's two DNS servers with copy buttons, the address the backend
//   bound to the account, a bind button and a switch that binds automatically;
// - LAN proxy: a switch that starts or stops LanProxyHotspotService and the address devices
//   on the local network set as their proxy ("HTTP / SOCKS5"). When this computer has no
//   address on the local network the row says so instead of showing an address.
//
//   Navigator::of(context).push(pageRoute(TvConsolesPage::create({}), {.name = TvConsolesPage::kRouteName}));
//
// Copying puts the value on the clipboard and shows "copied_to_clipboard" in the nearest
// snack-bar messenger. The proxy keeps running after the page is left. Every control (the
// bind button, both switches, the copy buttons) carries the TV focus ring while it holds the
// focus; the addresses are selectable monospace text that focus traversal passes over.

#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct TvConsolesPageProps {
  toolkit::ui::KeyRef key;
};

class TvConsolesPage final
    : public toolkit::ui::PropsWidget<TvConsolesPage, toolkit::ui::StatefulWidget, TvConsolesPageProps> {
 public:
  static constexpr const char* kRouteName = "TV Consoles Page";
  static constexpr const char* kAutoBindKey = "smartdns_auto_wifi_bind";
  static constexpr const char* kBoundIpKey = "smartdns_bound_ip";
  // The labels of the address rows (not translated).
  static constexpr const char* kDns1Label = "DNS 1";
  static constexpr const char* kDns2Label = "DNS 2";
  static constexpr const char* kProxyLabel = "HTTP / SOCKS5";
  // Corner radii of the focus rings: the bind button (a stadium 40 high) and the switches.
  static constexpr double kButtonRingRadius = 20;
  static constexpr double kSwitchRingRadius = 16;

  // Keys of the parts tests and callers look for.
  static toolkit::ui::KeyRef bindButtonKey();
  static toolkit::ui::KeyRef autoBindSwitchKey();
  static toolkit::ui::KeyRef proxySwitchKey();
  static toolkit::ui::KeyRef proxyRowKey();
  static toolkit::ui::KeyRef messageKey();

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
