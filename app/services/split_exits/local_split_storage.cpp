/*
 * Keeps the split settings of this device in Preferences, each under a plain key and, when a scope
 * is given, also under a scoped one. Reads prefer the scoped key and fall back to the plain one;
 * writes go to both, plain first, and fail with LocalSplitStorageException when a value is not
 * kept. Structured settings pass through compact JSON text, and their readers give none for text
 * they cannot use instead of throwing a format error.
 */
#include "app/services/split_exits/local_split_storage.h"

#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

using toolkit::async::Task;

// The scoped key first (when there is one), then the plain key.
std::optional<std::string> readText(const Preferences& prefs, const char* baseKey, std::string_view scope) {
  // A blank scope makes both keys equal, and then a single lookup is enough.
  const std::string scoped = scopedSplitPrefKey(baseKey, scope);
  if (scoped != baseKey) {
    if (std::optional<std::string> text = prefs.getString(scoped)) return text;
  }
  return prefs.getString(baseKey);
}

// Gives none for an absent or empty text and for one that readBounded refuses. An empty text under
// the scoped key still counts as found, so the plain key is not tried after it.
std::optional<json::Json> readJson(const Preferences& prefs, const char* baseKey, std::string_view scope) {
  const std::optional<std::string> text = readText(prefs, baseKey, scope);
  if (!text || text->empty()) return std::nullopt;
  return json::readBounded(*text, kLocalSplitTextBytes);
}

void checkKept(bool kept, const std::string& key) {
  if (!kept) throw LocalSplitStorageException("The preferences did not keep \"" + key + "\"");
}

// The plain key first; the scoped key only once the plain one is kept.
Task<> writeText(std::shared_ptr<Preferences> prefs, std::string baseKey, std::string scoped, std::string text) {
  // If this write is not kept, the exception leaves the scoped key untouched. If only the scoped
  // write fails, the plain key already holds the new text, while reads with this scope still
  // prefer an older scoped one.
  toolkit::async::Future<bool> plain = prefs->setString(baseKey, text);
  checkKept(co_await plain, baseKey);
  if (scoped == baseKey) co_return;
  toolkit::async::Future<bool> own = prefs->setString(scoped, std::move(text));
  checkKept(co_await own, scoped);
}

// The same order as writeText. The strings and the preferences are taken by value because the
// coroutine goes on using them after its caller has returned.
Task<> writeFlag(std::shared_ptr<Preferences> prefs, std::string baseKey, std::string scoped, bool flag) {
  toolkit::async::Future<bool> plain = prefs->setBool(baseKey, flag);
  checkKept(co_await plain, baseKey);
  if (scoped == baseKey) co_return;
  toolkit::async::Future<bool> own = prefs->setBool(scoped, flag);
  checkKept(co_await own, scoped);
}

// Turns the key and the scope into strings of their own before the coroutine starts, so the
// caller's scope view has to live only for this call.
toolkit::async::Future<void> write(std::shared_ptr<Preferences> prefs, const char* baseKey, std::string_view scope,
                                   std::string text) {
  return writeText(std::move(prefs), baseKey, scopedSplitPrefKey(baseKey, scope), std::move(text));
}

// Invalid UTF-8 inside a value is replaced, so it does not make the write fail.
std::string compact(const json::Json& value) { return json::writeCompact(value, json::Utf8Policy::ReplaceInvalid).value(); }

}  // namespace

// The scope is trimmed: "rules" with " a " gives "rules:a", and with "  " it gives just "rules".
// Readers and writers both build their keys here, which keeps them in step.
std::string scopedSplitPrefKey(std::string_view baseKey, std::string_view scope) {
  const std::string_view trimmed = text::trim(scope);
  if (trimmed.empty()) return std::string(baseKey);
  return std::string(baseKey) + ":" + std::string(trimmed);
}

// A scoped key that exists decides alone: scoped false beats plain true, and a scoped value that
// does not read as a bool gives false without asking the plain key.
bool isSplitTunnelPerDeviceOnly(const Preferences& prefs, std::string_view scope) {
  const std::string scoped = scopedSplitPrefKey(LocalSplitKeys::perDeviceOnly, scope);
  if (scoped != LocalSplitKeys::perDeviceOnly && prefs.containsKey(scoped)) return prefs.getBool(scoped).value_or(false);
  return prefs.getBool(LocalSplitKeys::perDeviceOnly).value_or(false);
}

toolkit::async::Future<void> setSplitTunnelPerDeviceOnly(std::shared_ptr<Preferences> prefs, bool perDeviceOnly,
                                                         std::string_view scope) {
  return writeFlag(std::move(prefs), LocalSplitKeys::perDeviceOnly,
                   scopedSplitPrefKey(LocalSplitKeys::perDeviceOnly, scope), perDeviceOnly);
}

// Absent text, JSON that is not an object and a format that fromJson rejects all give none, so a
// caller cannot tell them apart.
std::optional<LocationSplitConfig> readLocalLocationSplitConfig(const Preferences& prefs, std::string_view scope) {
  const std::optional<json::Json> parsed = readJson(prefs, LocalSplitKeys::locationConfig, scope);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  try {
    return LocationSplitConfig::fromJson(*parsed);
  } catch (const SplitConfigFormatException&) {
    return std::nullopt;
  }
}

toolkit::async::Future<void> writeLocalLocationSplitConfig(std::shared_ptr<Preferences> prefs,
                                                           const LocationSplitConfig& config, std::string_view scope) {
  return write(std::move(prefs), LocalSplitKeys::locationConfig, scope, compact(config.toJson()));
}

// The text is returned as stored, neither parsed nor checked against kLocalSplitTextBytes; an
// empty text comes back as empty, not as none.
std::optional<std::string> readLocalRelayRulesRaw(const Preferences& prefs, std::string_view scope) {
  return readText(prefs, LocalSplitKeys::relayRules, scope);
}

toolkit::async::Future<void> writeLocalRelayRulesRaw(std::shared_ptr<Preferences> prefs, std::string text,
                                                     std::string_view scope) {
  return write(std::move(prefs), LocalSplitKeys::relayRules, scope, std::move(text));
}

// Items that are not objects are dropped: [{}, 5] gives one rule. A stored [] gives an empty list,
// which differs from none, the result when no readable list is stored.
std::optional<std::vector<json::Json>> readLocalFreeSplitRules(const Preferences& prefs, std::string_view scope) {
  const std::optional<json::Json> parsed = readJson(prefs, LocalSplitKeys::freeSplitRules, scope);
  if (!parsed || !parsed->is_array()) return std::nullopt;
  std::vector<json::Json> rules;
  for (const json::Json& item : *parsed) {
    if (item.is_object()) rules.push_back(item);
  }
  return rules;
}

// The rules are written as given, without the object check of the reader, so an item that is not
// an object would be stored but not read back.
toolkit::async::Future<void> writeLocalFreeSplitRules(std::shared_ptr<Preferences> prefs, std::vector<json::Json> rules,
                                                      std::string_view scope) {
  json::Json list = json::Json::array();
  for (json::Json& rule : rules) list.push_back(std::move(rule));
  return write(std::move(prefs), LocalSplitKeys::freeSplitRules, scope, compact(list));
}

}  // namespace korvel::app
