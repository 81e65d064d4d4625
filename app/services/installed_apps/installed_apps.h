#pragma once

// AndroidInstalledApps: the programs installed on this computer and their icons, as the
// runner's "app.korvelvpn/installed_apps" reports them ("getLaunchableApps", "getAppIcon").
// The same class serves every platform; here it talks to the runner.
//
//   std::vector<InstalledAppInfo> apps = co_await AndroidInstalledApps::getLaunchableApps();
//   std::optional<Bytes> png = co_await AndroidInstalledApps::getAppIcon(apps.front().packageName());
//
// Every record handed out carries a Windows program key (windowsProgramKey of the path the
// runner listed) as its package name, the runner's label (the path when it gave none) and
// isSystemApp false; the list holds one record per key, sorted by the lower-cased label.
//
// Caches, created at first use and kept for the process (never cleared):
//  - the last non-empty list, per includeSystemApps: later calls answer a copy and ask
//    nothing; an empty list is not kept, so the next call asks again;
//  - key -> the executable path it was made from (the last path listed for a key wins), so an
//    icon is asked for with the real path;
//  - key -> the icon request: one "getAppIcon" per key for the life of the process (size 96),
//    shared by every caller, a failed one included.
// A key holding "*" (a version folder replaced) that no list named has no path: its icon is
// none at once and nothing is asked.
//
// An error reply, a method the runner does not implement and a channel without a handler give
// an empty list (not kept) or no icon; any other failure is passed on.
//
// The app's entry installs the process's list on the runner's messenger; without one every
// call answers as if the channel had no handler. Tests build their own over a messenger.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/installed_app_info.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "platform/toolkit/channels/bytes.h"
#include "platform/toolkit/channels/method_channel.h"

namespace korvel::app {

// A program's icon as encoded image bytes; none when it has none.
using AppIconBytes = std::optional<toolkit::channels::Bytes>;
// The operations the pages take to list the programs and to load an icon by program key.
using LoadInstalledApps = std::function<toolkit::async::Future<std::vector<InstalledAppInfo>>(bool includeSystemApps)>;
using LoadAppIcon = std::function<toolkit::async::Future<AppIconBytes>(const std::string& programKey)>;

class AndroidInstalledApps {
 public:
  static constexpr const char* kChannel = "app.korvelvpn/installed_apps";
  static constexpr const char* kListMethod = "getLaunchableApps";
  static constexpr const char* kIconMethod = "getAppIcon";
  static constexpr int kIconSize = 96;

  // The process's list (what the static operations use); never null.
  static AndroidInstalledApps& instance();
  // Points the process's list at the runner's messenger (null: none). The caches stay.
  static void install(toolkit::channels::BinaryMessenger* messenger);

  // The process's list of programs and a program's icon by key.
  static toolkit::async::Future<std::vector<InstalledAppInfo>> getLaunchableApps(bool includeSystemApps = false);
  static toolkit::async::Future<AppIconBytes> getAppIcon(const std::string& programKey);

  // The operations above as the pages take them.
  static LoadInstalledApps launchableAppsLoader();
  static LoadAppIcon appIconLoader();

  AndroidInstalledApps() = default;
  explicit AndroidInstalledApps(toolkit::channels::BinaryMessenger& messenger);

  // The same operations on this object's caches.
  toolkit::async::Future<std::vector<InstalledAppInfo>> launchableApps(bool includeSystemApps = false);
  toolkit::async::Future<AppIconBytes> appIcon(const std::string& programKey);

  // The executable path a key was made from, when a list named it.
  std::optional<std::string> pathOf(const std::string& programKey) const;

 private:
  struct Caches {
    std::map<bool, std::vector<InstalledAppInfo>> appsCache;
    std::map<std::string, std::string> windowsPaths;
    std::map<std::string, toolkit::async::Future<AppIconBytes>> icons;
  };

  static toolkit::async::Task<std::vector<InstalledAppInfo>> fetchApps(
      std::shared_ptr<const toolkit::channels::MethodChannel> channel, std::shared_ptr<Caches> caches,
      bool includeSystemApps);
  static toolkit::async::Task<AppIconBytes> fetchIcon(std::shared_ptr<const toolkit::channels::MethodChannel> channel,
                                                      std::string path);

  std::shared_ptr<const toolkit::channels::MethodChannel> _channel;
  std::shared_ptr<Caches> _caches = std::make_shared<Caches>();
};

}  // namespace korvel::app
