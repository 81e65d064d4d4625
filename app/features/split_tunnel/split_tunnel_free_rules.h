#pragma once

// The split rules of the free tier kept on this device: whether split tunnelling is set per
// device only (then the free connection sends the rules kept here instead of the account's
// saved ones), and the rules themselves, per account owner with a plain fallback key.
//
//   if (isSplitTunnelPerDeviceOnly(*prefs, owner)) {
//     if (auto local = readLocalFreeSplitRules(*prefs, owner)) rules = *local;
//   }
//   co_await writeLocalFreeSplitRules(prefs, rules, owner);

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/preferences/preferences.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

inline constexpr const char* kSplitTunnelPerDeviceOnlyKey = "split_tunnel_per_device_only";
inline constexpr const char* kLocalFreeSplitRulesKey = "split_tunnel_local_free_split_rules";

// The truth value under kSplitTunnelPerDeviceOnlyKey + ":" + owner when that key exists, else
// under the plain key; false when absent.
bool isSplitTunnelPerDeviceOnly(const Preferences& prefs, const std::string& owner);

// The JSON list under kLocalFreeSplitRulesKey + ":" + owner, else under the plain key: its
// object items, copied, possibly none; none when nothing is stored, or the text is empty,
// not a list or malformed.
std::optional<std::vector<json::Json>> readLocalFreeSplitRules(const Preferences& prefs, const std::string& owner);

// Writes the rules as a JSON list under the plain key and, for a non-empty owner, under the
// owner's key too.
toolkit::async::Future<void> writeLocalFreeSplitRules(std::shared_ptr<Preferences> prefs, std::vector<json::Json> rules,
                                                      std::string owner);

}  // namespace korvel::app
