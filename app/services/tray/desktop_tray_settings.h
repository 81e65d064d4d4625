#pragma once

// DesktopTraySettings: the five tray settings, immutable, stored as one JSON object under
// the preference "desktop.tray.v1".
//
//   DesktopTraySettings s = co_await DesktopTraySettings::load();     // defaults on any trouble
//   DesktopTraySettings t = s.copyWith({.icon = false});             // close, minimize, startHidden off
//   bool ok = co_await DesktopTraySettings::save(t);
//
// Invariant, kept by every construction: without the icon, close and minimize are off;
// without the icon or autostart, startHidden is off. A dependent value given while its
// condition fails is dropped.

#include <optional>
#include <string_view>

#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct DesktopTraySettingsChange {
  std::optional<bool> icon;
  std::optional<bool> close;
  std::optional<bool> minimize;
  std::optional<bool> autostart;
  std::optional<bool> startHidden;
};

class DesktopTraySettings {
 public:
  static constexpr std::string_view kPreferenceKey = "desktop.tray.v1";

  // The defaults: icon and close on, the rest off.
  DesktopTraySettings() = default;

  bool icon() const { return _icon; }
  bool close() const { return _close; }
  bool minimize() const { return _minimize; }
  bool autostart() const { return _autostart; }
  bool startHidden() const { return _startHidden; }

  // The given fields replace the old ones, then the invariant applies.
  DesktopTraySettings copyWith(const DesktopTraySettingsChange& change) const;

  // Takes a key only when it holds a JSON boolean; anything else reads as the default.
  static DesktopTraySettings fromJson(const json::Json& json);
  // Exactly the five keys.
  json::Json toJson() const;

  // The stored value, or the defaults when absent, unreadable or on any failure.
  static toolkit::async::Future<DesktopTraySettings> load();
  // Writes the JSON text; the store's success flag, false on any failure.
  static toolkit::async::Future<bool> save(DesktopTraySettings settings);

  friend bool operator==(const DesktopTraySettings&, const DesktopTraySettings&) = default;

 private:
  static toolkit::async::Task<DesktopTraySettings> loadTask();
  static toolkit::async::Task<bool> saveTask(DesktopTraySettings settings);

  bool _icon = true;
  bool _close = true;
  bool _minimize = false;
  bool _autostart = false;
  bool _startHidden = false;
};

}  // namespace korvel::app
