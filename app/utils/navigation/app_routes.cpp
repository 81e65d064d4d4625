#include "app/utils/navigation/app_routes.h"

#include <map>
#include <stdexcept>
#include <utility>

#include "app/utils/navigation/my_navigator.h"

namespace korvel::app {
namespace {

using toolkit::async::Future;
using toolkit::ui::BuildContext;
using toolkit::ui::NavigatorState;
using toolkit::ui::PageRoute;
using toolkit::ui::WidgetPtr;

std::map<std::string, AppRouteEntry>& table() {
  static auto* entries = new std::map<std::string, AppRouteEntry>();
  return *entries;
}

const AppRouteEntry& entryOf(const std::string& name) {
  const auto it = table().find(name);
  if (it == table().end()) throw std::invalid_argument("no app route named \"" + name + "\"");
  return it->second;
}

}  // namespace

void AppRoutes::define(const std::string& name, AppRouteEntry entry) { table()[name] = std::move(entry); }

void AppRoutes::clear() { table().clear(); }

bool AppRoutes::has(const std::string& name) { return table().count(name) > 0; }

const std::string& AppRoutes::label(const std::string& name) { return entryOf(name).label; }

WidgetPtr AppRoutes::page(const std::string& name, const std::any& args) { return entryOf(name).page(args); }

std::shared_ptr<PageRoute> AppRoutes::route(const std::string& name, const std::any& args) {
  const AppRouteEntry& entry = entryOf(name);
  WidgetPtr built = entry.page(args);
  return entry.transition == AppTransition::right ? MyNavigator::rightRoute(entry.label, std::move(built))
                                                  : MyNavigator::opacityRoute(entry.label, std::move(built));
}

Future<std::any> AppRoutes::push(BuildContext& context, const std::string& name, const std::any& args) {
  const AppRouteEntry& entry = entryOf(name);
  WidgetPtr built = entry.page(args);
  return entry.transition == AppTransition::right ? MyNavigator::pushToRight(context, entry.label, std::move(built))
                                                  : MyNavigator::pushToOpacity(context, entry.label, std::move(built));
}

Future<std::any> AppRoutes::push(NavigatorState& navigator, const std::string& name, const std::any& args) {
  return navigator.push(route(name, args));
}

}  // namespace korvel::app
