#pragma once

// ZelAction: one action the assistant proposes with a message, as the backend sends it.
// Immutable; a newer state replaces the whole action (the controller's overrides).
//
//   ZelActionPtr a = ZelAction::fromJson(object);       // throws on a reply it cannot read
//   if (a->isPending(now)) showButtons();
//   ZelActionPtr running = a->withLocalStatus(zel_status::processing);
//
// Reading throws ZelFormatException ("Invalid Zel response", "Unsupported Zel action") for
// an action its message leaves out, and ZelShapeError for a member of the wrong type that
// makes the whole reply unreadable ("parameters" not an object, "result" not an object).

#include <memory>
#include <string>
#include <string_view>

#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "lib/time/micro_time.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

namespace zel_kind {
inline constexpr std::string_view appOpenScreen = "app_open_screen";
inline constexpr std::string_view appVpnConnect = "app_vpn_connect";
inline constexpr std::string_view appVpnDisconnect = "app_vpn_disconnect";
inline constexpr std::string_view appSetProtocol = "app_set_protocol";
inline constexpr std::string_view orderCreate = "order_create";
inline constexpr std::string_view orderRenew = "order_renew";
inline constexpr std::string_view serviceChangeLabel = "service_change_label";
inline constexpr std::string_view serviceChangeLocation = "service_change_location";
inline constexpr std::string_view serviceReinstall = "service_reinstall";
inline constexpr std::string_view routesConfigure = "routes_configure";
}  // namespace zel_kind

namespace zel_status {
inline constexpr std::string_view pending = "pending";
inline constexpr std::string_view processing = "processing";
inline constexpr std::string_view completed = "completed";
inline constexpr std::string_view cancelled = "cancelled";
inline constexpr std::string_view failed = "failed";
inline constexpr std::string_view expired = "expired";
}  // namespace zel_status

// The kinds the app carries out itself ("app_" kinds).
bool isZelDeviceKind(std::string_view kind);
// The screens an "app_open_screen" action may name.
bool isZelScreenName(std::string_view screen);

// A member of the wrong type: the reply that holds it cannot be read at all.
class ZelShapeError : public toolkit::async::AppException {
 public:
  explicit ZelShapeError(std::string message) : AppException("TypeError", std::move(message)) {}
};

struct ZelAction;
using ZelActionPtr = std::shared_ptr<const ZelAction>;

struct ZelAction {
  std::string id;
  std::string kind;
  std::string title;
  std::string description;
  std::string status;
  bool requiresConfirmation = false;
  // Objects; result is an empty object when the reply has none.
  json::Json parameters = json::Json::object();
  json::Json result = json::Json::object();
  time::MicroTime expiresAt{};

  static ZelActionPtr fromJson(const json::Json& value);

  // Status "pending" and an expiry later than `now`.
  bool isPending(time::WallTime now) const;
  bool expired(time::WallTime now) const;
  // A copy with another status and no confirmation needed (a local state).
  ZelActionPtr withLocalStatus(std::string_view status) const;
};

// The wall time of the current executor's clock (what expiries are compared with).
time::WallTime zelNow();

}  // namespace korvel::app
