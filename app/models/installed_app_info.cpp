#include "app/models/installed_app_info.h"

#include <cstdint>
#include <utility>

namespace korvel::app {

namespace channels = toolkit::channels;

namespace {

// The text of a value of the runner's map: a text as it stands, a number or a truth value
// in its usual written form, absent and null empty, anything else its readable form.
std::string textOf(const channels::EncodableValue* value) {
  if (value == nullptr || value->isNull()) return {};
  if (const auto* text = value->getIf<std::string>()) return *text;
  if (const auto* flag = value->getIf<bool>()) return *flag ? "true" : "false";
  if (std::optional<std::int64_t> whole = value->asInteger()) return std::to_string(*whole);
  return value->debugString();
}

}  // namespace

InstalledAppInfo::InstalledAppInfo(std::string packageName, std::string label, bool isSystemApp)
    : _packageName(std::move(packageName)), _label(std::move(label)), _isSystemApp(isSystemApp) {}

InstalledAppInfo InstalledAppInfo::fromMap(const channels::EncodableValue& entry) {
  std::string packageName = textOf(entry.find("packageName"));
  std::string label = textOf(entry.find("label"));
  if (label.empty()) label = packageName;
  const channels::EncodableValue* system = entry.find("isSystemApp");
  const bool isSystemApp = system != nullptr && system->is<bool>() && system->get<bool>();
  return InstalledAppInfo(std::move(packageName), std::move(label), isSystemApp);
}

std::string InstalledAppInfo::toString() const {
  return "InstalledAppInfo(" + _packageName + ", " + _label + ", isSystemApp: " + (_isSystemApp ? "true" : "false") +
         ")";
}

}  // namespace korvel::app
