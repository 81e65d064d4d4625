/*
 * Moves the selection from an automatic entry to its exit and later answers for remembered entry
 * ids, all from one process-wide state. The load fills that state from two preferences; migrating
 * walks the pairs found in the services list, marks each new exit, records the moves and queues a
 * write of the whole state. Migrating does nothing until a load has completed, while redirecting
 * works from whatever moves are in memory and so returns ids unchanged before then. The state has
 * no locks, so all calls belong on the one event loop.
 */
#include "app/services/startup/pair_selection_migration.h"

#include <algorithm>
#include <map>
#include <memory>

#include "app/services/preferences/preferences.h"
#include "app/services/startup/pair_selection_settings.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "platform/toolkit/async/serial_queue.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

namespace async = toolkit::async;
using async::Future;
using async::Task;

// An entry whose selection was moved: its connection time then, and its exit.
struct Moved {
  // Compared by redirect with the entry's present connection time: only a later one ends the
  // redirection.
  std::int64_t entryAt = 0;
  std::string exit;
};

struct State {
  // Exit ids whose pair was looked at, in the order they were added.
  std::vector<std::string> migrated;
  std::map<std::string, Moved> moved;
  // Also set when reading failed, so unreadable preferences count as empty instead of holding
  // migrate back for good.
  bool loaded = false;
  // Stays set after completion; callers that arrive during the load get this same future.
  std::optional<Future<void>> loading;
  std::unique_ptr<async::SerialQueue> writing = std::make_unique<async::SerialQueue>();
  // Raised by reset, so that a load begun earlier can tell that its result is no longer wanted.
  std::uint64_t generation = 0;
};

State& state() {
  static auto* s = new State;  // created on first use, never freed
  return *s;
}

// A stored JSON text, bounded, or none.
std::optional<json::Json> storedJson(const Preferences& prefs, const char* key) {
  const std::optional<std::string> text = prefs.getString(key);
  // Checked before parsing, so an oversized text costs no parse; one of exactly 1048576 bytes is
  // still read.
  if (!text || text->size() > PairSelectionMigration::kMaxStoredBytes) return std::nullopt;
  json::Result<json::Json> parsed = json::parseStrict(*text);
  if (!parsed) return std::nullopt;
  return parsed.value();
}

Task<> loadTask(std::uint64_t generation) {
  std::vector<std::string> migrated;
  std::map<std::string, Moved> moved;
  try {
    const std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    if (const std::optional<json::Json> list = storedJson(*prefs, PairSelectionMigration::kMigratedKey);
        list && list->is_array()) {
      for (const json::Json& item : *list) {
        if (!item.is_string() || item.get_ref<const std::string&>().empty()) continue;
        const std::string id = item.get<std::string>();
        // Keeps the first of equal ids, so the order in which exits were added survives a round
        // trip through the preference.
        if (std::find(migrated.begin(), migrated.end(), id) == migrated.end()) migrated.push_back(id);
      }
    }
    // Parsed apart from the list above: a malformed list leaves the moves readable, and the
    // reverse.
    if (const std::optional<json::Json> records = storedJson(*prefs, PairSelectionMigration::kMovedKey);
        records && records->is_object()) {
      for (const auto& [entry, record] : records->items()) {
        if (!record.is_object()) continue;
        auto exit = record.find("exit");
        auto at = record.find("entry_at");
        // One incomplete record is skipped alone; the others are still taken.
        if (exit == record.end() || !exit->is_string() || at == record.end() || !at->is_number_integer()) continue;
        moved[entry] = Moved{at->get<std::int64_t>(), exit->get<std::string>()};
      }
    }
  } catch (...) {
    // What could not be read is left out; the reading ends here.
  }
  State& s = state();
  // Reading goes into locals, and nothing suspends between this check and the assignments below,
  // so the state changes as a whole or not at all.
  if (generation != s.generation) co_return;
  s.migrated = std::move(migrated);
  s.moved = std::move(moved);
  s.loaded = true;
}

// The texts are taken by value because they must outlive the waits inside the task.
Task<> writeTask(std::string migrated, std::string moved) {
  try {
    const std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    const Future<bool> first = prefs->setString(PairSelectionMigration::kMigratedKey, std::move(migrated));
    (void)co_await first;
    const Future<bool> second = prefs->setString(PairSelectionMigration::kMovedKey, std::move(moved));
    (void)co_await second;
  } catch (...) {
    // A failed write is ignored: the next change writes everything again.
  }
}

// Writes both preferences from the state now; writes land in order.
void persist() {
  // Both texts are built here, before queueing, so a write that waits its turn stores the state as
  // it was at this call, and a later change queues its own.
  State& s = state();
  json::Json list = json::Json::array();
  for (const std::string& id : s.migrated) list.push_back(id);
  json::Json records = json::Json::object();
  for (const auto& [entry, record] : s.moved) records[entry] = json::Json{{"exit", record.exit}, {"entry_at", record.entryAt}};
  std::string migrated = json::writeCompact(list, json::Utf8Policy::ReplaceInvalid).value();
  std::string moved = json::writeCompact(records, json::Utf8Policy::ReplaceInvalid).value();
  s.writing->add([migrated = std::move(migrated), moved = std::move(moved)] { return writeTask(migrated, moved); })
      .ignore();
}

}  // namespace

ServicePairs findServicePairs(const ActiveServiceList& services) {
  // Filled completely before pairs are sought, because an entry may stand before its exit in the
  // list.
  std::map<std::string, ActiveServicePtr> byId;
  for (const ActiveServicePtr& service : services) {
    if (service) byId[service->id()] = service;
  }
  ServicePairs pairs;
  for (const ActiveServicePtr& service : services) {
    if (!service || !service->isRuAutoPairEntry() || !service->pairedExitServiceId()) continue;
    // The paired id is a number while services are keyed by text, so 42 matches the service id
    // "42" but not "042".
    const std::string exitId = std::to_string(*service->pairedExitServiceId());
    // A service that names itself would otherwise be paired as its own exit.
    if (exitId == service->id()) continue;
    auto exit = byId.find(exitId);
    if (exit == byId.end()) continue;
    // If entries 7 and 9 both name exit 42, only 7, the earlier in the list, gets the pair.
    const bool paired = std::any_of(pairs.begin(), pairs.end(), [&](const auto& pair) { return pair.first == exitId; });
    if (!paired) pairs.emplace_back(exitId, ServicePair{service, exit->second});
  }
  return pairs;
}

Future<void> PairSelectionMigration::load() {
  State& s = state();
  if (s.loaded) return async::makeReadyFuture();
  if (!s.loading) s.loading = loadTask(s.generation).future();
  return *s.loading;
}

ActiveServicePtr PairSelectionMigration::migrate(const ActiveServiceList& services, const std::string& selectedId,
                                                 const ConnectedAtMs& connectedAtMs) {
  State& s = state();
  // Nothing is marked here either, so a call after the load still looks at these pairs.
  if (!s.loaded) return nullptr;
  // An unknown time becomes 0, as does every time when no callback is given; new pairs are then
  // marked but none is moved.
  const auto timeOf = [&](const std::string& id) -> std::int64_t {
    return connectedAtMs ? connectedAtMs(id).value_or(0) : 0;
  };
  const std::int64_t since = PairSelectionSettings::current().foldedRowSinceMs();
  ActiveServicePtr result;
  bool added = false;
  for (const auto& [exitId, pair] : findServicePairs(services)) {
    if (std::find(s.migrated.begin(), s.migrated.end(), exitId) != s.migrated.end()) continue;
    // Looked at once, whatever follows: an entry connected before the cut-off is never
    // moved later either.
    s.migrated.push_back(exitId);
    // A mark without a move must be stored too, or the pair would be looked at again after a
    // restart.
    added = true;
    const std::string& entryId = pair.entry->id();
    const std::int64_t exitAt = timeOf(exitId);
    const std::int64_t entryAt = timeOf(entryId);
    // A split entry carries what its plain exit cannot.
    if (pair.entry->splitTunneling() && !pair.exit->splitTunneling()) continue;
    // The placeholder 1 is no connection of the entry; for the exit it counts as one.
    if (entryAt > 1 && exitAt > 0 && exitAt < entryAt && entryAt >= since) {
      // With the built-in cut-off 1794730705000, an entry at 1794730800000 and an exit at
      // 1794730750000 lead here; an exit at 0, never connected, does not.
      s.moved[entryId] = Moved{entryAt, exitId};
      // Moves are recorded for unselected entries as well, which lets redirect answer for them;
      // only the selected one yields a result.
      if (selectedId == entryId) result = pair.exit;
    }
  }
  // One write covers all pairs of this call, and the result does not wait for it.
  if (added) persist();
  return result;
}

std::optional<std::string> PairSelectionMigration::redirect(const std::optional<std::string>& id,
                                                            const ConnectedAtMs& connectedAtMs) {
  if (!id) return std::nullopt;
  const State& s = state();
  auto record = s.moved.find(*id);
  if (record == s.moved.end()) return id;
  // For a move recorded at 1794730800000, a time of 1794730800000 or none gives the exit, and
  // 1794730800001 gives the entry back. The record itself stays.
  const std::int64_t at = connectedAtMs ? connectedAtMs(*id).value_or(0) : 0;
  // Connected again after the move: the user wants the entry itself.
  if (at > record->second.entryAt) return id;
  return record->second.exit;
}

bool PairSelectionMigration::loaded() { return state().loaded; }

void PairSelectionMigration::reset() {
  State& s = state();
  // Without this a load still running would refill the state just cleared. The stored preferences
  // are left alone, so the next load reads them again.
  ++s.generation;
  s.migrated.clear();
  s.moved.clear();
  s.loaded = false;
  s.loading.reset();
  s.writing = std::make_unique<async::SerialQueue>();
}

}  // namespace korvel::app
