#pragma once

// AppRoutes: the app's named destinations. The app's root fills the table before its first
// frame; code in any layer opens a page by name without knowing the page:
//
//   AppRoutes::define(app_route::announcements, {.label = "Announcements Page", .page = ...});
//   AppRoutes::push(context, app_route::referral);                          // Future<std::any>
//   AppRoutes::push<LocationSplitConfig>(context, app_route::locationSplit, LocationSplitRoute{...});
//   navigator.push(AppRoutes::route(app_route::blockedSites));              // on a given navigator
//   WidgetPtr page = AppRoutes::page(app_route::settings);                  // the page alone
//
// Each destination keeps its page's fixed route label (observers report it as the screen
// name, flows look for it) and the way MyNavigator pushes it: from the right or over the
// screen. A push from a context goes through MyNavigator (so the keyboard focus is handled
// as it does), on the nearest navigator. The arguments are the destination's own struct,
// passed through as std::any. An undefined name throws std::invalid_argument, as the toolkit
// does for an unknown named route. The table is the UI thread's.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/page_route.h"

namespace korvel::app {

// The destinations' names.
namespace app_route {
inline constexpr const char* announcements = "announcements";
inline constexpr const char* blockedSites = "blocked_sites";
inline constexpr const char* changeLanguage = "change_language";
// Arguments: ChangeLocationRoute.
inline constexpr const char* changeLocation = "change_location";
inline constexpr const char* gifts = "gifts";
// Arguments: LocationSplitRoute; pops with the saved LocationSplitConfig.
inline constexpr const char* locationSplit = "location_split";
// Arguments: std::optional<LoginAutoStart> (none: no automatic start); pops with true after a sign-in.
inline constexpr const char* login = "login";
// Arguments: ProtocolPortsRoute.
inline constexpr const char* protocolPorts = "protocol_ports";
inline constexpr const char* referral = "referral";
// Arguments: std::optional<std::string>, the service shown first (none: the page picks one).
inline constexpr const char* rireConnect = "rire_connect";
// Arguments: the ActiveServicePtr shown.
inline constexpr const char* serverSettings = "server_settings";
// Arguments: SettingsRoute.
inline constexpr const char* settings = "settings";
inline constexpr const char* splitTunneling = "split_tunneling";
// Arguments: CatalogRoute.
inline constexpr const char* subscription = "subscription";
// Arguments: SupportRoute.
inline constexpr const char* support = "support";
}  // namespace app_route

// How a destination's page comes onto the screen (MyNavigator's two pushes).
enum class AppTransition { right, opacity };

struct AppRouteEntry {
  // The route's name: the page's fixed label.
  std::string label;
  AppTransition transition = AppTransition::right;
  // Builds the page from the destination's arguments (empty when it takes none).
  std::function<toolkit::ui::WidgetPtr(const std::any& args)> page;
};

class AppRoutes {
 public:
  // Defines (or replaces) a destination.
  static void define(const std::string& name, AppRouteEntry entry);
  static void clear();
  static bool has(const std::string& name);

  static const std::string& label(const std::string& name);
  static toolkit::ui::WidgetPtr page(const std::string& name, const std::any& args = {});
  // The destination's route under its label, with its transition.
  static std::shared_ptr<toolkit::ui::PageRoute> route(const std::string& name, const std::any& args = {});

  // Complete with the pop result (empty when popped without one).
  static toolkit::async::Future<std::any> push(toolkit::ui::BuildContext& context, const std::string& name,
                                               const std::any& args = {});
  static toolkit::async::Future<std::any> push(toolkit::ui::NavigatorState& navigator, const std::string& name,
                                               const std::any& args = {});
  // Typed: none when popped without a T.
  template <class T>
  static toolkit::async::Future<std::optional<T>> push(toolkit::ui::BuildContext& context, const std::string& name,
                                                       const std::any& args = {}) {
    return push(context, name, args).then([](const std::any& r) { return toolkit::ui::routeResultAs<T>(r); });
  }
};

}  // namespace korvel::app
