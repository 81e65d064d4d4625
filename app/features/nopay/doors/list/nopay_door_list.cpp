#include "app/features/nopay/doors/list/nopay_door_list.h"

#include <set>

#include "app/features/nopay/models/json/nopay_format_exception.h"
#include "lib/json/reader.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {
namespace {

using toolkit::async::Future;
using toolkit::async::Task;

// A member that is absent or null reads as none; any other kind than a number is a broken
// record.
std::optional<time::WallTime> millisMember(const json::Json& record, std::string_view key, bool& broken) {
  const auto it = record.find(key);
  if (it == record.end() || it->is_null()) return std::nullopt;
  if (!it->is_number()) {
    broken = true;
    return std::nullopt;
  }
  const std::int64_t ms = it->is_number_float() ? static_cast<std::int64_t>(it->get<double>()) : it->get<std::int64_t>();
  return time::fromUnixMillis(ms);
}

}  // namespace

std::shared_ptr<NopayDoorList> NopayDoorList::create(NopayDoorListContext context) {
  return std::make_shared<NopayDoorList>(std::move(context));
}

NopayDoorList::NopayDoorList(NopayDoorListContext context) : _context(std::move(context)) {}

time::WallTime NopayDoorList::wallNow() const {
  if (_context.clock) return _context.clock->wallNow();
  if (toolkit::async::Executor* e = toolkit::async::Executor::current()) return e->clock().wallNow();
  return time::SystemClock::instance().wallNow();
}

Future<std::shared_ptr<Preferences>> NopayDoorList::preferences() const {
  return _context.preferences ? _context.preferences() : Preferences::getInstance();
}

// ---- the merged lists ----

std::vector<Door> NopayDoorList::collectTrustedDoors(const std::vector<std::string>& builtInHosts) const {
  std::vector<Door> out;
  std::set<std::string> seen;
  auto keep = [&](const Door& door) {
    if (!trust().isTrusted(door)) return;
    if (seen.insert(text::asciiLower(door.host)).second) out.push_back(door);
  };
  for (const Door& door : _serverDoors) keep(door);
  for (const Door& door : _txtDoors) keep(door);
  for (const std::string& host : builtInHosts) keep(Door::fromHost(text::trimmedAsciiLower(host)));
  for (const std::string& host : trust().configuredHosts()) keep(Door::fromHost(host));
  return out;
}

std::vector<Door> NopayDoorList::doors() const {
  if (!serverGaveDoors()) return {};
  return collectTrustedDoors(trust().settings().builtInHosts());
}

std::vector<Door> NopayDoorList::fallbackDoors() const {
  if (_savedAt && _serverDoors.empty()) return {};
  return collectTrustedDoors(trust().settings().builtInFallbackHosts());
}

void NopayDoorList::syncPins() { _pins->replaceFrom(doors()); }

// ---- TXT doors ----

std::vector<Door> NopayDoorList::parseTxt(std::string_view text) const {
  std::vector<Door> out;
  std::string piece;
  auto flush = [&] {
    const std::string host = text::trimmedAsciiLower(piece);
    piece.clear();
    if (host.empty()) return;
    Door door = Door::fromHost(host);
    if (trust().isTrusted(door)) out.push_back(std::move(door));
  };
  for (char c : text) {
    if (c == '"') continue;
    if (c == ',' || text::isAsciiSpace(c)) {
      flush();
    } else {
      piece.push_back(c);
    }
  }
  flush();
  return out;
}

void NopayDoorList::updateFromTxt(std::string_view text) {
  _txtDoors = parseTxt(text);
  _txtAt = wallNow();
  syncPins();
  persist();
}

bool NopayDoorList::txtIsStale() const { return !_txtAt || wallNow() - *_txtAt >= kTxtMaxAge; }

Future<void> NopayDoorList::refreshFromDns(std::shared_ptr<NopayTxtLookup> resolver) {
  return refreshTask(shared_from_this(), std::move(resolver)).future();
}

Task<> NopayDoorList::refreshTask(std::shared_ptr<NopayDoorList> self, std::shared_ptr<NopayTxtLookup> resolver) {
  if (!resolver || !self->serverGaveDoors() || !self->txtIsStale()) co_return;
  try {
    Future<std::optional<std::string>> looking = resolver->lookup();
    const std::optional<std::string> text = co_await looking;
    if (text && !self->parseTxt(*text).empty()) self->updateFromTxt(*text);
  } catch (...) {
    // A failed fetch leaves txtAt as it was, so the next restore or resume asks again.
  }
}

// ---- server doors ----

Future<void> NopayDoorList::update(std::vector<Door> doors, NopayDoorsScope scope) {
  _serverDoors = std::move(doors);
  _scope = scope;
  _savedAt = wallNow();
  syncPins();
  persist();
  return updateTask(shared_from_this(), _lastWrite).future();
}

Task<> NopayDoorList::updateTask(std::shared_ptr<NopayDoorList>, Future<void> write) { co_await write; }

// ---- the cache ----

NopayDoorCacheRecord NopayDoorList::record() const {
  NopayDoorCacheRecord r;
  r.savedAt = _savedAt;
  r.ttlS = _ttlS;
  r.scope = _scope;
  r.serverDoors = _serverDoors;
  for (const Door& door : _txtDoors) r.txtHosts.push_back(door.host);
  r.txtAt = _txtAt;
  return r;
}

Future<void> NopayDoorList::pendingWrites() const {
  return _lastWrite.valid() ? _lastWrite : toolkit::async::makeReadyFuture();
}

void NopayDoorList::persist() { _lastWrite = writeTask(shared_from_this(), pendingWrites()).future(); }

Task<> NopayDoorList::writeTask(std::shared_ptr<NopayDoorList> self, Future<void> before) {
  // Writes run in the order they were made, each with the list as it is when it runs: an
  // earlier write that completes late can no longer overwrite a later state.
  try {
    co_await before;
  } catch (...) {
  }
  const NopayDoorCacheRecord record = self->record();
  try {
    // Pins first: the record's stamp then names a pin set that is already stored.
    const bool pinsElsewhere = self->_context.secureStorage != nullptr;
    if (pinsElsewhere) {
      std::string pins = nopay_door_cache::text(nopay_door_cache::encodePins(record));
      Future<void> writing = self->_context.secureStorage->write(std::string(kPinsKey), std::move(pins));
      co_await writing;
    }
    Future<std::shared_ptr<Preferences>> opening = self->preferences();
    std::shared_ptr<Preferences> prefs = co_await opening;
    std::string cache = nopay_door_cache::text(nopay_door_cache::encode(record, pinsElsewhere));
    Future<bool> saving = prefs->setString(std::string(kCacheKey), std::move(cache));
    co_await saving;
  } catch (...) {
    // A failed write is ignored: the list in memory stays.
  }
}

Future<void> NopayDoorList::load() { return loadTask(shared_from_this()).future(); }

Task<> NopayDoorList::loadTask(std::shared_ptr<NopayDoorList> self) {
  // After the writes already started, so that the stores are read as this list left them.
  try {
    Future<void> writes = self->pendingWrites();
    co_await writes;
  } catch (...) {
  }
  std::optional<std::string> text;
  try {
    Future<std::shared_ptr<Preferences>> opening = self->preferences();
    std::shared_ptr<Preferences> prefs = co_await opening;
    text = prefs->getString(kCacheKey);
  } catch (...) {
  }
  if (!text) {
    self->syncPins();
    co_return;
  }
  const std::optional<json::Json> parsed = json::readBounded(*text, nopay_door_cache::kMaxRecordBytes);
  if (!parsed || !parsed->is_object()) {
    self->syncPins();
    co_return;
  }
  const json::Json& r = *parsed;
  bool broken = false;
  std::vector<Door> doors;
  try {
    if (const auto it = r.find("doors"); it != r.end() && !it->is_null()) {
      if (!it->is_array()) throw NopayFormatException("doors: list expected");
      for (const json::Json& item : *it) {
        if (!item.is_object()) continue;
        Door door = Door::fromJson(item);
        // With secure storage the pins come only from there.
        if (self->_context.secureStorage) door.spkiSha256.reset();
        doors.push_back(std::move(door));
      }
    }
  } catch (...) {
    broken = true;
  }
  if (broken) {
    self->_serverDoors.clear();
    self->syncPins();
    co_return;
  }
  self->_serverDoors = std::move(doors);
  const auto scope = r.find("scope");
  self->_scope = doorsScopeFromWire(scope != r.end() && scope->is_string()
                                             ? std::optional<std::string_view>(scope->get_ref<const std::string&>())
                                             : std::nullopt);
  if (const auto ttl = r.find("ttl_s"); ttl == r.end() || ttl->is_null()) {
    self->_ttlS = kDefaultTtlS;
  } else if (ttl->is_number()) {
    self->_ttlS = ttl->is_number_float() ? static_cast<std::int64_t>(ttl->get<double>()) : ttl->get<std::int64_t>();
  } else {
    broken = true;
  }
  if (!broken) self->_savedAt = millisMember(r, "saved_at", broken);
  if (!broken) {
    if (const auto txt = r.find("txt"); txt != r.end() && !txt->is_null()) {
      if (!txt->is_array()) {
        broken = true;
      } else {
        std::string joined;
        for (const json::Json& host : *txt) {
          if (!host.is_string()) continue;
          if (!joined.empty()) joined += ",";
          joined += host.get_ref<const std::string&>();
        }
        self->_txtDoors = self->parseTxt(joined);
      }
    } else {
      self->_txtDoors.clear();
    }
  }
  if (!broken) self->_txtAt = millisMember(r, "txt_at", broken);
  if (broken) self->_serverDoors.clear();

  if (!self->_serverDoors.empty() && self->_context.secureStorage) {
    std::optional<nopay_door_cache::StoredPins> pins;
    bool readFailed = false;
    try {
      Future<std::optional<std::string>> reading = self->_context.secureStorage->read(std::string(kPinsKey));
      const std::optional<std::string> stored = co_await reading;
      pins = nopay_door_cache::decodePins(stored);
    } catch (...) {
      readFailed = true;
    }
    if (readFailed || !pins || pins->savedAt != self->_savedAt) {
      // Without the pins written with these doors a pinned door would lose its pin: drop
      // the server's doors until the next start hands them out again.
      self->_serverDoors.clear();
    } else {
      self->_serverDoors = nopay_door_cache::withPins(std::move(self->_serverDoors), pins->pins);
    }
  }
  self->syncPins();
}

}  // namespace korvel::app
