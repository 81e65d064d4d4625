#include "app/services/tray/desktop_tray_settings.h"

#include <string>

#include "app/services/preferences/preferences.h"
#include "lib/json/reader.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

DesktopTraySettings DesktopTraySettings::copyWith(const DesktopTraySettingsChange& change) const {
  DesktopTraySettings next = *this;
  next._icon = change.icon.value_or(_icon);
  next._autostart = change.autostart.value_or(_autostart);
  next._close = next._icon && change.close.value_or(_close);
  next._minimize = next._icon && change.minimize.value_or(_minimize);
  next._startHidden = next._icon && next._autostart && change.startHidden.value_or(_startHidden);
  return next;
}

DesktopTraySettings DesktopTraySettings::fromJson(const json::Json& json) {
  auto flag = [&](const char* key) -> std::optional<bool> {
    if (!json.is_object()) return std::nullopt;
    auto it = json.find(key);
    if (it == json.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
  };
  const DesktopTraySettings defaults;
  // Absent or non-boolean values take the defaults; the invariant then applies.
  return defaults.copyWith({.icon = flag("icon").value_or(defaults._icon),
                            .close = flag("close").value_or(defaults._close),
                            .minimize = flag("minimize").value_or(defaults._minimize),
                            .autostart = flag("autostart").value_or(defaults._autostart),
                            .startHidden = flag("startHidden").value_or(defaults._startHidden)});
}

json::Json DesktopTraySettings::toJson() const {
  json::Json out = json::Json::object();
  out["icon"] = _icon;
  out["close"] = _close;
  out["minimize"] = _minimize;
  out["autostart"] = _autostart;
  out["startHidden"] = _startHidden;
  return out;
}

Future<DesktopTraySettings> DesktopTraySettings::load() { return loadTask(); }

Future<bool> DesktopTraySettings::save(DesktopTraySettings settings) { return saveTask(settings); }

Task<DesktopTraySettings> DesktopTraySettings::loadTask() {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    std::optional<std::string> text = prefs->getString(kPreferenceKey);
    if (!text) co_return DesktopTraySettings();
    const json::Result<json::Json> parsed = json::parse(*text);
    if (!parsed || !parsed->is_object()) co_return DesktopTraySettings();
    co_return fromJson(parsed.value());
  } catch (...) {
    co_return DesktopTraySettings();
  }
}

Task<bool> DesktopTraySettings::saveTask(DesktopTraySettings settings) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    co_return co_await prefs->setString(std::string(kPreferenceKey), settings.toJson().dump());
  } catch (...) {
    co_return false;
  }
}

}  // namespace korvel::app
