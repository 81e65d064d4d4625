/*
 * Keeps the split rules and the per-device switch in preferences under two kinds of key, a plain
 * one and one with the owner appended. Reads try the owner's key first and turn to the plain one
 * when it is absent; a write fills them one after the other. The rules are stored as a single JSON
 * text, made before the asynchronous write starts and parsed anew at each read.
 */
#include "app/features/split_tunnel/split_tunnel_free_rules.h"

#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

std::string ownerKey(const char* key, const std::string& owner) { return std::string(key) + ":" + owner; }

// Stored texts are the app's own, but they pass the strict reader all the same.
std::optional<std::vector<json::Json>> rulesOf(const std::string& text) {
  if (text.empty()) return std::nullopt;
  json::Result<json::Json> parsed = json::parseStrict(text);
  if (!parsed.ok() || !parsed.value().is_array()) return std::nullopt;
  std::vector<json::Json> rules;
  for (const json::Json& item : parsed.value()) {
    if (item.is_object()) rules.push_back(item);
  }
  return rules;
}

// Parameters are taken by value so that the coroutine frame owns them across its suspensions; a
// reference could outlive the caller's argument. The owner's write starts only after the plain one
// has finished.
toolkit::async::Task<> writeRules(std::shared_ptr<Preferences> prefs, std::string text, std::string owner) {
  const std::string plainKey = kLocalFreeSplitRulesKey;
  co_await prefs->setString(plainKey, text);
  if (owner.empty()) co_return;
  const std::string key = ownerKey(kLocalFreeSplitRulesKey, owner);
  co_await prefs->setString(key, text);
}

}  // namespace

bool isSplitTunnelPerDeviceOnly(const Preferences& prefs, const std::string& owner) {
  const std::string key = ownerKey(kSplitTunnelPerDeviceOnlyKey, owner);
  // Presence decides, not the value: an owner's stored false beats a plain true.
  if (prefs.containsKey(key)) return prefs.getBool(key).value_or(false);
  return prefs.getBool(kSplitTunnelPerDeviceOnlyKey).value_or(false);
}

std::optional<std::vector<json::Json>> readLocalFreeSplitRules(const Preferences& prefs, const std::string& owner) {
  std::optional<std::string> text = prefs.getString(ownerKey(kLocalFreeSplitRulesKey, owner));
  // Only an absent owner text leads here. One that is present but empty or malformed gives none,
  // without a second try at the plain key.
  if (!text) text = prefs.getString(kLocalFreeSplitRulesKey);
  if (!text) return std::nullopt;
  return rulesOf(*text);
}

toolkit::async::Future<void> writeLocalFreeSplitRules(std::shared_ptr<Preferences> prefs, std::vector<json::Json> rules,
                                                      std::string owner) {
  json::Json list = json::Json::array();
  for (json::Json& rule : rules) list.push_back(std::move(rule));
  std::string text = json::writeCompact(list, json::Utf8Policy::ReplaceInvalid).value();
  return writeRules(std::move(prefs), std::move(text), std::move(owner));
}

}  // namespace korvel::app
