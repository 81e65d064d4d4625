#include "app/services/installed_apps/installed_apps.h"

#include <algorithm>
#include <set>
#include <utility>

#include "app/models/app_route_keys.h"
#include "app/localization/catalog_names.h"
#include "lib/log/log.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace channels = toolkit::channels;

namespace {

constexpr const char* kLogTag = "InstalledApps";

AndroidInstalledApps& processApps() {
  // Never destroyed: a request may still be under way when the engine stops.
  static auto* apps = new AndroidInstalledApps();
  return *apps;
}

}  // namespace

AndroidInstalledApps& AndroidInstalledApps::instance() { return processApps(); }

void AndroidInstalledApps::install(channels::BinaryMessenger* messenger) {
  processApps()._channel = messenger ? std::make_shared<const channels::MethodChannel>(kChannel, *messenger) : nullptr;
}

async::Future<std::vector<InstalledAppInfo>> AndroidInstalledApps::getLaunchableApps(bool includeSystemApps) {
  return processApps().launchableApps(includeSystemApps);
}

async::Future<AppIconBytes> AndroidInstalledApps::getAppIcon(const std::string& programKey) {
  return processApps().appIcon(programKey);
}

LoadInstalledApps AndroidInstalledApps::launchableAppsLoader() {
  return [](bool includeSystemApps) { return getLaunchableApps(includeSystemApps); };
}

LoadAppIcon AndroidInstalledApps::appIconLoader() {
  return [](const std::string& programKey) { return getAppIcon(programKey); };
}

AndroidInstalledApps::AndroidInstalledApps(channels::BinaryMessenger& messenger)
    : _channel(std::make_shared<const channels::MethodChannel>(kChannel, messenger)) {}

async::Future<std::vector<InstalledAppInfo>> AndroidInstalledApps::launchableApps(bool includeSystemApps) {
  auto cached = _caches->appsCache.find(includeSystemApps);
  if (cached != _caches->appsCache.end()) {
    async::Completer<std::vector<InstalledAppInfo>> copy;
    copy.complete(cached->second);
    return copy.future();
  }
  return fetchApps(_channel, _caches, includeSystemApps).future();
}

async::Future<AppIconBytes> AndroidInstalledApps::appIcon(const std::string& programKey) {
  std::optional<std::string> listed = pathOf(programKey);
  const std::string path = listed ? *listed : programKey;
  if (path.find('*') != std::string::npos) {
    // A key whose version folder was replaced names no file until a list gives its path.
    async::Completer<AppIconBytes> none;
    none.complete(std::nullopt);
    return none.future();
  }
  auto stored = _caches->icons.find(programKey);
  if (stored != _caches->icons.end()) return stored->second;
  async::Future<AppIconBytes> request = fetchIcon(_channel, path).future();
  _caches->icons.emplace(programKey, request);
  return request;
}

std::optional<std::string> AndroidInstalledApps::pathOf(const std::string& programKey) const {
  auto found = _caches->windowsPaths.find(programKey);
  if (found == _caches->windowsPaths.end()) return std::nullopt;
  return found->second;
}

async::Task<std::vector<InstalledAppInfo>> AndroidInstalledApps::fetchApps(
    std::shared_ptr<const channels::MethodChannel> channel, std::shared_ptr<Caches> caches, bool includeSystemApps) {
  if (!channel) co_return std::vector<InstalledAppInfo>{};
  async::Future<channels::MethodOutcome> asking = channel->invokeMethod(kListMethod);
  const channels::MethodOutcome outcome = co_await asking;
  if (!outcome.isSuccess()) {
    log::info(kLogTag, "no program list: " + outcome.debugString());
    co_return std::vector<InstalledAppInfo>{};
  }
  const channels::EncodableList* elements = outcome.value().getIf<channels::EncodableList>();
  std::vector<InstalledAppInfo> apps;
  std::set<std::string> keys;
  if (elements != nullptr) {
    for (const channels::EncodableValue& element : *elements) {
      if (!element.is<channels::EncodableMap>()) continue;
      const InstalledAppInfo read = InstalledAppInfo::fromMap(element);
      if (read.packageName().empty()) continue;
      std::string key = windowsProgramKey(read.packageName());
      // The last path listed for a key is the one its icon is asked with; the first record
      // of a key is the one listed.
      caches->windowsPaths[key] = read.packageName();
      if (!keys.insert(key).second) continue;
      apps.emplace_back(std::move(key), read.label(), false);
    }
  }
  std::vector<std::pair<std::string, InstalledAppInfo>> byLabel;
  byLabel.reserve(apps.size());
  for (InstalledAppInfo& app : apps) byLabel.emplace_back(lowerCasedName(app.label()), std::move(app));
  std::stable_sort(byLabel.begin(), byLabel.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  apps.clear();
  for (auto& [label, app] : byLabel) apps.push_back(std::move(app));
  if (!apps.empty()) caches->appsCache[includeSystemApps] = apps;
  co_return apps;
}

async::Task<AppIconBytes> AndroidInstalledApps::fetchIcon(std::shared_ptr<const channels::MethodChannel> channel,
                                                          std::string path) {
  if (!channel) co_return std::nullopt;
  channels::EncodableMap arguments{{channels::EncodableValue("packageName"), channels::EncodableValue(std::move(path))},
                                   {channels::EncodableValue("size"), channels::EncodableValue(kIconSize)}};
  async::Future<channels::MethodOutcome> asking =
      channel->invokeMethod(kIconMethod, channels::EncodableValue(std::move(arguments)));
  const channels::MethodOutcome outcome = co_await asking;
  if (!outcome.isSuccess()) co_return std::nullopt;
  if (const auto* bytes = outcome.value().getIf<channels::Bytes>()) co_return *bytes;
  co_return std::nullopt;
}

}  // namespace korvel::app
