#include "native/draxo/tunnel/routes/app_routes.h"

#include "lib/json/reader.h"
#include "lib/text/ascii_case.h"

#include <algorithm>

namespace korvel::core::tunnel {

namespace {

runtime::Error routesError(std::string_view detail) {
  return runtime::Error::make(runtime::ErrorKind::invalidArgument, "app routes: " + std::string(detail));
}

}  // namespace

std::string normalizeOwner(std::string_view owner) {
  std::string out = text::asciiLower(owner);
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

runtime::Result<std::shared_ptr<const AppRoutes>> AppRoutes::parse(std::string_view text) {
  if (text.empty()) return std::shared_ptr<const AppRoutes>();
  if (text.size() > kMaxText) return routesError("routes text too long");
  json::StrictOptions options;
  options.maxDepth = 1;
  auto doc = json::parseStrict(text, options);
  if (!doc) return routesError(doc.error().message);
  if (!doc->is_object()) return routesError("routes are not a JSON object");
  if (doc->size() > kMaxRoutes) return routesError("more than 512 routes");
  auto routes = std::make_shared<AppRoutes>();
  for (const auto& [key, value] : doc->items()) {
    if (!value.is_string()) return routesError("route of \"" + key.substr(0, 64) + "\" is not a text");
    const auto& hint = value.get_ref<const std::string&>();
    if (key.empty() || key.size() > kMaxKey) return routesError("application key of 1 to 1024 bytes expected");
    if (hint.size() > kMaxHint) return routesError("route hint longer than 64 bytes");
    routes->_routes[normalizeOwner(key)] = hint;
  }
  if (routes->_routes.empty()) return std::shared_ptr<const AppRoutes>();
  return std::shared_ptr<const AppRoutes>(std::move(routes));
}

std::string AppRoutes::hintFor(std::string_view owner) const {
  auto it = _routes.find(normalizeOwner(owner));
  return it == _routes.end() ? std::string() : it->second;
}

std::string AppRoutes::status() const {
  return "apps=" + std::to_string(_routes.size()) + " lookups=" + std::to_string(_counters.lookups.load()) +
         " hinted=" + std::to_string(_counters.hinted.load()) + " direct=" + std::to_string(_counters.direct.load()) +
         " fallback=" + std::to_string(_counters.fallback.load());
}

}  // namespace korvel::core::tunnel
