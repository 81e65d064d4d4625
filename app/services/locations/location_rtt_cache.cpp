/*
 * Keeps the latest measured latency per location in memory and mirrors it to the preferences as
 * JSON. Recording changes the table at once, raises the change counter and posts one save, which
 * first waits for the load so that stored rows are merged before they are overwritten. All
 * functions share one process-wide state. Tasks remember the world number they started in and
 * compare it after waiting, so that reset() can abandon them without cancelling anything.
 */
#include "app/services/locations/location_rtt_cache.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <utility>

#include "app/services/preferences/preferences.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/text/trimmed_lower.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {
namespace {

using toolkit::async::Future;
using toolkit::async::Task;

struct CacheState {
  std::map<std::string, LocationRtt> table;
  bool loadStarted = false;
  // One future handed to every caller of load(), so the preferences are read once per world.
  Future<void> loading;
  // True from the posting of a save until saveTask is about to take its snapshot, or fails.
  bool saveQueued = false;
  // Raised by reset(), so work of an earlier world leaves the new one alone.
  std::uint64_t world = 0;
};

CacheState& cache() {
  static auto* state = new CacheState();
  return *state;
}

toolkit::async::ValueNotifier<int>& counter() {
  static auto* changes = new toolkit::async::ValueNotifier<int>(0);
  return *changes;
}

// The number itself has no meaning; it only has to differ so that listeners are told.
void bump() { counter().setValue(counter().value() + 1); }

// The stored form has whole milliseconds, so new rows are cut to the same step and compare fairly
// with loaded ones. Rounds down: 1234.9 ms becomes 1234.
time::WallTime toMillis(time::WallTime t) {
  return time::WallTime{std::chrono::floor<std::chrono::milliseconds>(t.time_since_epoch())};
}

// A row exactly kMaxAge old is still fresh, and so is one dated in the future, whose age is
// negative.
bool isFresh(const LocationRtt& row, time::WallTime now) { return now - row.at <= LocationRttCache::kMaxAge; }

// A stored time in milliseconds that a WallTime can hold.
bool representableMillis(std::int64_t ms) {
  // Milliseconds times 1,000,000 must fit in 64 signed bits, which leaves 9,223,372,036,854 on
  // either side of zero.
  constexpr std::int64_t kLimit = INT64_MAX / 1'000'000;
  return ms >= -kLimit && ms <= kLimit;
}

// The stored text of the table.
std::string storedText(const std::map<std::string, LocationRtt>& table) {
  json::Json rows = json::Json::object();
  for (const auto& [key, row] : table) {
    json::Json stored = json::Json::object();
    stored["ms"] = row.ms;
    stored["at"] = time::toUnixMillis(row.at);
    stored["src"] = row.src;
    if (row.ctx) stored["ctx"] = *row.ctx;
    rows[key] = std::move(stored);
  }
  json::Json doc = json::Json::object();
  // loadTask does not look at this number, so any change to the rows must stay readable by
  // storedRow.
  doc["v"] = 1;
  doc["rows"] = std::move(rows);
  // Invalid UTF-8 in a key, source or context is replaced, so one bad string does not stop the
  // whole table from being saved.
  json::Result<std::string> text = json::writeCompact(doc, json::Utf8Policy::ReplaceInvalid);
  if (!text) throw std::runtime_error("latency table has no JSON form");
  return std::move(*text);
}

// One stored row; none when a value has the wrong type. Throws for a time no clock holds.
std::optional<LocationRtt> storedRow(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto ms = value.find("ms");
  const auto at = value.find("at");
  if (ms == value.end() || at == value.end()) return std::nullopt;
  if (!ms->is_number_integer() || !at->is_number_integer()) return std::nullopt;
  LocationRtt row;
  // Unsigned numbers are tested as unsigned first, because a huge one could turn negative when
  // read as a signed value. A latency must lie between 1 and INT_MAX.
  if (ms->is_number_unsigned()) {
    const std::uint64_t n = ms->get<std::uint64_t>();
    if (n == 0 || n > static_cast<std::uint64_t>(INT_MAX)) return std::nullopt;
    row.ms = static_cast<int>(n);
  } else {
    const std::int64_t n = ms->get<std::int64_t>();
    if (n < 1 || n > INT_MAX) return std::nullopt;
    row.ms = static_cast<int>(n);
  }
  if (at->is_number_unsigned() && at->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
    // Unlike a wrong type, which skips one row, this throw ends the load in loadTask; rows merged
    // before it remain.
    throw std::out_of_range("stored time out of range");
  }
  const std::int64_t atMs = at->get<std::int64_t>();
  if (!representableMillis(atMs)) throw std::out_of_range("stored time out of range");
  row.at = time::fromUnixMillis(atMs);
  const auto src = value.find("src");
  if (src != value.end() && src->is_string()) row.src = src->get<std::string>();
  const auto ctx = value.find("ctx");
  // An empty context counts as none, the same rule put applies to new rows.
  if (ctx != value.end() && ctx->is_string() && !ctx->get<std::string>().empty()) row.ctx = ctx->get<std::string>();
  return row;
}

Task<> loadTask(std::uint64_t world) {
  bool took = false;
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    // A reset during the wait makes this load obsolete. There is no further wait below, so the
    // merge runs in one step of the loop.
    if (cache().world != world) co_return;
    const std::optional<std::string> text = prefs->getString(LocationRttCache::kPreferenceKey);
    if (text) {
      const std::optional<json::Json> doc = json::readBounded(*text, LocationRttCache::kMaxStoredBytes);
      const json::Json* rows = nullptr;
      if (doc && doc->is_object()) {
        const auto found = doc->find("rows");
        if (found != doc->end() && found->is_object()) rows = &*found;
      }
      if (rows) {
        for (const auto& member : rows->items()) {
          const std::string& key = member.key();
          if (key.empty()) continue;
          std::optional<LocationRtt> row = storedRow(member.value());
          if (!row) continue;
          // A row recorded since the start that is not older than the stored one stays.
          const auto mine = cache().table.find(key);
          if (mine != cache().table.end() && !(mine->second.at < row->at)) continue;
          cache().table[key] = std::move(*row);
          took = true;
        }
      }
    }
  } catch (...) {
    // Damaged or unreadable: what was taken before the fault stays.
  }
  if (took && cache().world == world) bump();
}

Task<> saveTask(std::uint64_t world) {
  try {
    // Without this wait, a save soon after the start would overwrite stored rows that had not been
    // merged yet.
    Future<void> loaded = LocationRttCache::load();
    co_await loaded;
    if (cache().world != world) co_return;
    // Cleared before the snapshot, so a row recorded while the text is being written queues
    // another save instead of being missed.
    cache().saveQueued = false;
    const time::WallTime now = LocationRttCache::clock();
    // Expired rows leave memory and storage together. No change is announced, since of() already
    // hides them.
    std::erase_if(cache().table, [&](const auto& entry) { return !isFresh(entry.second, now); });
    std::string text = storedText(cache().table);
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    if (cache().world != world) co_return;
    Future<bool> written = prefs->setString(LocationRttCache::kPreferenceKey, std::move(text));
    co_await written;
  } catch (...) {
    // Lets the next recorded change queue a new save; a failed one is not repeated by itself.
    if (cache().world == world) cache().saveQueued = false;
  }
}

// One save right after the current step of the loop, whatever the number of changes in it.
void queueSave() {
  // Three changes in one step post one save: the first sets the flag and the other two return
  // here.
  if (cache().saveQueued) return;
  toolkit::async::Executor* executor = toolkit::async::Executor::current();
  // Without an executor the rows stay in memory only, until a later change can queue a save.
  if (executor == nullptr) return;
  cache().saveQueued = true;
  const std::uint64_t world = cache().world;
  executor->post([world] {
    // Tested before saveTask starts, because its first act is load(), which would begin a load for
    // the new world.
    if (cache().world != world) return;
    saveTask(world).ignore();
  });
}

// Replaces any earlier row of the key whatever its time. A blank key or a latency below 1 is
// refused; announcing and saving are left to the caller, so that a batch does each once.
bool put(std::string_view key, int ms, time::WallTime at, const std::string& src,
         const std::optional<std::string>& context) {
  std::string normalized = LocationRttCache::normalizeKey(key);
  if (normalized.empty() || ms < 1) return false;
  std::optional<std::string> ctx = context;
  if (ctx && ctx->empty()) ctx.reset();
  cache().table.insert_or_assign(std::move(normalized), LocationRtt{ms, at, src, std::move(ctx)});
  return true;
}

}  // namespace

time::Duration LocationRtt::age() const { return LocationRttCache::clock() - at; }

std::string LocationRtt::toString() const {
  std::ostringstream out;
  out << "LocationRtt(" << ms << " ms, " << (src.empty() ? "?" : src) << ", "
      << time::formatIso8601(at);
  if (ctx) out << ", " << *ctx;
  out << ")";
  return out.str();
}

Future<void> LocationRttCache::load() {
  if (!cache().loadStarted) {
    // A load that failed is not tried again until reset(), because loadTask swallows the error and
    // this flag stays set.
    cache().loadStarted = true;
    cache().loading = loadTask(cache().world);
  }
  return cache().loading;
}

bool LocationRttCache::record(std::string_view key, int ms, std::string src, RecordOptions options) {
  if (!put(key, ms, toMillis(clock()), src, options.context)) return false;
  bump();
  queueSave();
  return true;
}

int LocationRttCache::recordAll(const std::map<std::string, int>& rows, std::optional<std::string> context,
                                std::string src) {
  // One time for the whole batch, so its rows age together.
  const time::WallTime at = toMillis(clock());
  int accepted = 0;
  for (const auto& [key, ms] : rows) {
    // Counts accepted entries, not resulting rows: " AMS" and "ams" give 2 but share one row, and
    // the later entry in map order wins.
    if (put(key, ms, at, src, context)) ++accepted;
  }
  if (accepted > 0) {
    bump();
    queueSave();
  }
  return accepted;
}

// Looks up the normalized key, so case and outer spaces do not matter. An expired row is hidden
// here and erased only by the next save.
std::optional<LocationRtt> LocationRttCache::of(std::string_view key) {
  const auto found = cache().table.find(normalizeKey(key));
  if (found == cache().table.end() || !isFresh(found->second, clock())) return std::nullopt;
  return found->second;
}

std::optional<LocationRtt> LocationRttCache::bestOf(const std::vector<std::string>& keys) {
  std::optional<LocationRtt> best;
  for (const std::string& key : keys) {
    std::optional<LocationRtt> row = of(key);
    // Strictly smaller, so a tie keeps the earlier key: with 40, 25 and 25 the second one wins.
    if (row && (!best || row->ms < best->ms)) best = std::move(row);
  }
  return best;
}

// Stricter than of(): the row must have been measured in the same context. A caller without a
// context gets none, and a row without one never matches.
std::optional<LocationRtt> LocationRttCache::reusable(std::string_view key, const std::optional<std::string>& context) {
  if (!context) return std::nullopt;
  std::optional<LocationRtt> row = of(key);
  if (!row || row->ctx != context) return std::nullopt;
  const time::Duration age = row->age();
  // A negative age means the clock was set back after the measurement; it is tolerated up to
  // kReuseMaxAhead.
  if (age < -kReuseMaxAhead || age > kReuseMaxAge) return std::nullopt;
  return row;
}

// Prefers the executor's wall clock, so recording, expiry and age() all follow the same time
// source, and falls back to the system clock outside an executor.
time::WallTime LocationRttCache::clock() {
  toolkit::async::Executor* executor = toolkit::async::Executor::current();
  if (executor == nullptr) return time::WallTime{std::chrono::system_clock::now().time_since_epoch()};
  return executor->clock().wallNow();
}

toolkit::async::ValueNotifier<int>& LocationRttCache::changes() { return counter(); }

std::string LocationRttCache::normalizeKey(std::string_view key) { return text::trimmedAsciiLower(key); }

void LocationRttCache::reset() {
  // Makes waiting loads and saves of the earlier world stop at their next check. The counter is
  // set last, so listeners find the table already empty.
  ++cache().world;
  cache().table.clear();
  cache().loadStarted = false;
  cache().loading = Future<void>();
  cache().saveQueued = false;
  counter().setValue(0);
}

}  // namespace korvel::app

std::size_t std::hash<korvel::app::LocationRtt>::operator()(const korvel::app::LocationRtt& rtt) const noexcept {
  std::size_t h = std::hash<int>{}(rtt.ms);
  const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  // Times that differ by less than a millisecond hash alike, which a hash may do; equal rows must
  // never hash differently.
  mix(std::hash<std::int64_t>{}(korvel::time::toUnixMillis(rtt.at)));
  mix(std::hash<std::string>{}(rtt.src));
  // A missing context still mixes in a fixed value, so it takes part in the hash like a present
  // one.
  mix(rtt.ctx ? std::hash<std::string>{}(*rtt.ctx) : 0x5bd1e995u);
  return h;
}
