#pragma once

// The split settings this device keeps for itself when the account's per-device flag is on:
// the flag, a location split configuration, the relay routing rules (as raw text) and the free
// tier's split rules. Each value lives under its plain key (the value any account wrote last,
// the fallback for an account with none of its own) and under the key scoped to the account
// (scopedSplitPrefKey). The scope is the owner of the current access token; an empty or blank
// scope uses the plain key alone.
//
//   if (isSplitTunnelPerDeviceOnly(*prefs, scope)) config = readLocalLocationSplitConfig(*prefs, scope);
//   co_await writeLocalLocationSplitConfig(prefs, config, scope);   // throws LocalSplitStorageException
//
// Reading never fails: what cannot be read reads as none. An empty text under the scoped key
// counts as present, so the plain key is not consulted then.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/location_split_config.h"
#include "app/services/preferences/preferences.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

// The base keys of the per-device split settings.
struct LocalSplitKeys {
  static constexpr const char* perDeviceOnly = "split_tunnel_per_device_only";
  static constexpr const char* locationConfig = "split_tunnel_local_location_config";
  static constexpr const char* relayRules = "split_tunnel_local_relay_rules";
  static constexpr const char* freeSplitRules = "split_tunnel_local_free_split_rules";
};

// The largest stored text that is read; far larger than anything the app writes.
inline constexpr std::size_t kLocalSplitTextBytes = 512 * 1024;

// The preferences did not keep a per-device split value.
class LocalSplitStorageException : public toolkit::async::AppException {
 public:
  explicit LocalSplitStorageException(std::string message)
      : AppException("LocalSplitStorageException", std::move(message)) {}
};

// The base key alone for a blank scope, else the base key, ":" and the trimmed scope.
std::string scopedSplitPrefKey(std::string_view baseKey, std::string_view scope);

// The flag under the scoped key when the preferences hold that key, else under the plain key;
// false when absent.
bool isSplitTunnelPerDeviceOnly(const Preferences& prefs, std::string_view scope);
// Writes the flag only: copying the settings in force into the local keys is the caller's work.
toolkit::async::Future<void> setSplitTunnelPerDeviceOnly(std::shared_ptr<Preferences> prefs, bool perDeviceOnly,
                                                         std::string_view scope);

// The configuration kept on this device; none when absent, empty, not a JSON object or not
// readable as a configuration.
std::optional<LocationSplitConfig> readLocalLocationSplitConfig(const Preferences& prefs, std::string_view scope);
toolkit::async::Future<void> writeLocalLocationSplitConfig(std::shared_ptr<Preferences> prefs,
                                                           const LocationSplitConfig& config, std::string_view scope);

// The relay routing rules kept on this device, as the relay rules page wrote them.
std::optional<std::string> readLocalRelayRulesRaw(const Preferences& prefs, std::string_view scope);
toolkit::async::Future<void> writeLocalRelayRulesRaw(std::shared_ptr<Preferences> prefs, std::string text,
                                                     std::string_view scope);

// The free tier's split rules kept on this device: the objects of the stored list (others are
// passed over, so the list may be empty); none when absent, empty, malformed or not a list.
std::optional<std::vector<json::Json>> readLocalFreeSplitRules(const Preferences& prefs, std::string_view scope);
toolkit::async::Future<void> writeLocalFreeSplitRules(std::shared_ptr<Preferences> prefs, std::vector<json::Json> rules,
                                                      std::string_view scope);

}  // namespace korvel::app
