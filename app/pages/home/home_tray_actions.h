#pragma once

// HomeTrayActions: how a tray menu key reaches the home screen. The mounted home screen
// registers its handler; with none mounted a key does nothing. What a key means is decided
// here, so the tray and the home screen agree:
//
//   "choose" opens the service sheet, "settings" the tray settings page, "inbox" the
//   announcements; "vpn" presses the connect button; "vpn_connect", "vpn_disconnect" and
//   "vpn_cancel" press it only while disconnected, connected or connecting; any other key
//   (the tray sends "help") opens app support in the connection category.
//
//   HomeTrayActions::setHandler([](HomeTrayAction a) { ... co_return; });   // on mount
//   co_await HomeTrayActions::trayAction("vpn_disconnect");

#include <functional>
#include <string_view>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

enum class HomeTrayAction { none, openServiceSheet, openTraySettings, openInbox, openSupport, pressConnect };

// The live tunnel state a "vpn" key is read against.
enum class HomeTunnelStatus { disconnected, connecting, connected, disconnecting };

inline bool isVpnTrayKey(std::string_view key) { return key == "vpn" || key.substr(0, 4) == "vpn_"; }

inline HomeTrayAction homeTrayActionFor(std::string_view key, HomeTunnelStatus status) {
  if (key == "choose") return HomeTrayAction::openServiceSheet;
  if (key == "settings") return HomeTrayAction::openTraySettings;
  if (key == "inbox") return HomeTrayAction::openInbox;
  if (!isVpnTrayKey(key)) return HomeTrayAction::openSupport;
  const bool press = key == "vpn" || (key == "vpn_disconnect" && status == HomeTunnelStatus::connected) ||
                     (key == "vpn_cancel" && status == HomeTunnelStatus::connecting) ||
                     (key == "vpn_connect" && status == HomeTunnelStatus::disconnected);
  return press ? HomeTrayAction::pressConnect : HomeTrayAction::none;
}

class HomeTrayActions {
 public:
  // The mounted home screen's handler of a key (it pops its navigator to the first route
  // and reads the live tunnel status itself); empty when the home screen is not mounted.
  using Handler = std::function<toolkit::async::Future<void>(std::string_view key)>;
  static void setHandler(Handler handler) { handler_() = std::move(handler); }
  static void clearHandler() { handler_() = nullptr; }

  static toolkit::async::Future<void> trayAction(std::string_view key) {
    if (!handler_()) return toolkit::async::makeReadyFuture();
    return handler_()(key);
  }

 private:
  static Handler& handler_() {
    static Handler handler;
    return handler;
  }
};

}  // namespace korvel::app
