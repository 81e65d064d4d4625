/*
 * Keeps two records in the preferences: an app-wide list of issued notification ids, and per
 * account a JSON map from id slot to the notice id shown there last, stamped with the owner's
 * epoch. Remembering a notice writes the id list first and the map second, and asks after each
 * wait whether the owner is still current. Tap checks read only the map, withdrawals only the ids.
 * The ids also live in a process-wide set, which is merged with the stored list on reading and
 * emptied once that list has been removed.
 */
#include "app/services/notifications/blocked/custody/blocked_os_ledger.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "app/services/preferences/preferences.h"
#include "lib/json/json.h"
#include "lib/json/members.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/text/number_text.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

// 64 slots of a decimal id and a notice id, and the epoch: a few kilobytes at most.
constexpr std::size_t kMaxTapsBytes = 65536;

std::set<int>& issued() {
  static auto* ids = new std::set<int>();  // this run's, never freed
  return *ids;
}

bool ownerCurrent(const BlockedOsOwnerPtr& owner) { return owner && owner->isCurrent(); }

// The account is part of the key: for "acc-1" it is
// "notifications.blocked_os_taps.v1.owner.acc-1".
std::string tapsKey(const BlockedOsOwner& owner) {
  return owner.accountScope().key(BlockedOsLedger::kTapsKey);
}

// The stored tap record: none when nothing is stored; a stored text that is not JSON fails,
// so that neither a show nor a tap goes ahead on a record that cannot be read.
std::optional<json::Json> readTaps(const Preferences& prefs, const std::string& key) {
  const std::optional<std::string> text = prefs.getString(key);
  if (!text) return std::nullopt;
  std::optional<json::Json> record = json::readBounded(*text, kMaxTapsBytes);
  if (!record) throw toolkit::async::StateError("Block notification tap ledger is unreadable");
  return record;
}

// The record's "taps" when it belongs to this epoch.
const json::Json* tapsOfEpoch(const json::Json& record, const std::string& epoch) {
  // A null result means "start over" to a show and "not owned" to a tap. Otherwise the pointer
  // leads into the record, which must outlive it.
  if (!record.is_object() || !json::isText(json::presentMember(record, "owner_epoch"), epoch)) return nullptr;
  return json::objectMember(record, "taps");
}

toolkit::async::Task<std::set<int>> readInventory() {
  toolkit::async::Future<std::shared_ptr<Preferences>> gettingPrefs = Preferences::getInstance();
  const std::shared_ptr<Preferences> prefs = co_await gettingPrefs;
  // Starting from this run's ids keeps them in the answer even when the stored list is missing.
  std::set<int> ids = issued();
  for (const std::string& text : prefs->getStringList(BlockedOsLedger::kOwnedIdsKey).value_or(std::vector<std::string>{})) {
    const std::optional<std::uint64_t> id = text::wholeNumber(text);
    // The range is checked at 64 bits, before narrowing: 43063 is kept, 43064 dropped, and the
    // cast to int cannot overflow.
    if (id && *id >= static_cast<std::uint64_t>(BlockedOsNotice::kFirstId) &&
        *id <= static_cast<std::uint64_t>(BlockedOsNotice::kLastId)) {
      ids.insert(static_cast<int>(*id));
    }
  }
  co_return ids;
}

// False means the owner or notice does not qualify and nothing may be shown; a failed write or an
// unreadable record throws instead. The notice is taken by value because the coroutine uses it
// after suspending.
toolkit::async::Task<bool> rememberNotice(BlockedOsNotice notice) {
  const BlockedOsOwnerPtr owner = notice.owner;
  if (!ownerCurrent(owner) || !owner->valid() || !notice.valid() || !BlockedOsNotice::isBlockedId(notice.id)) {
    co_return false;
  }
  toolkit::async::Future<std::shared_ptr<Preferences>> gettingPrefs = Preferences::getInstance();
  const std::shared_ptr<Preferences> prefs = co_await gettingPrefs;
  if (!owner->isCurrent()) co_return false;

  // What an earlier run left on screen stays known, so a withdrawal reaches it too.
  toolkit::async::Future<std::set<int>> reading = BlockedOsLedger::inventory();
  const std::set<int> known = co_await reading;
  issued().insert(known.begin(), known.end());
  if (!owner->isCurrent()) co_return false;
  // The id joins the set before the write, so if saving fails a withdrawal in this run still
  // covers it.
  issued().insert(notice.id);
  std::vector<std::string> ids;
  // The set iterates in ascending order, so 43006 issued before 43001 is still stored as 43001,
  // 43006.
  for (int id : issued()) ids.push_back(std::to_string(id));
  toolkit::async::Future<bool> storingIds = prefs->setStringList(BlockedOsLedger::kOwnedIdsKey, std::move(ids));
  if (!co_await storingIds) throw toolkit::async::StateError("Block notification inventory was not saved");

  // An owner outdated by now leaves its id in the list without a tap entry: the id can be
  // withdrawn, but no tap is honoured.
  if (!owner->isCurrent()) co_return false;
  const std::string key = tapsKey(*owner);
  json::Json taps = json::Json::object();
  if (const std::optional<json::Json> record = readTaps(*prefs, key)) {
    // Copying the epoch's map keeps the other slots; a record of another epoch is replaced whole
    // by the write below.
    if (const json::Json* ofEpoch = tapsOfEpoch(*record, owner->ownerEpoch())) taps = *ofEpoch;
  }
  // A reused slot is overwritten, so the notice it showed before loses its taps.
  taps[std::to_string(notice.id)] = notice.noticeId;
  json::Json record = json::Json::object();
  record["owner_epoch"] = owner->ownerEpoch();
  record["taps"] = std::move(taps);
  toolkit::async::Future<bool> storingTaps =
      prefs->setString(key, json::writeCompact(record, json::Utf8Policy::ReplaceInvalid).value());
  if (!co_await storingTaps) throw toolkit::async::StateError("Block notification tap ledger was not saved");
  co_return owner->isCurrent();
}

toolkit::async::Task<> forgetStoredInventory() {
  toolkit::async::Future<std::shared_ptr<Preferences>> gettingPrefs = Preferences::getInstance();
  const std::shared_ptr<Preferences> prefs = co_await gettingPrefs;
  toolkit::async::Future<bool> removing = prefs->remove(BlockedOsLedger::kOwnedIdsKey);
  // Without the stored list gone, this run's ids stay known for the next withdrawal.
  if (!co_await removing) throw toolkit::async::StateError("Block notification cleanup inventory was not saved");
  issued().clear();
}

// With an id, just that slot is compared; without one, a match in any slot will do.
toolkit::async::Task<bool> readOwnsTap(BlockedOsOwnerPtr owner, std::optional<int> id, std::string noticeId) {
  if (!ownerCurrent(owner) || (id && !BlockedOsNotice::isBlockedId(*id))) co_return false;
  toolkit::async::Future<std::shared_ptr<Preferences>> gettingPrefs = Preferences::getInstance();
  const std::shared_ptr<Preferences> prefs = co_await gettingPrefs;
  const std::optional<json::Json> record = readTaps(*prefs, tapsKey(*owner));
  if (!owner->isCurrent() || !record) co_return false;
  const json::Json* taps = tapsOfEpoch(*record, owner->ownerEpoch());
  if (taps == nullptr) co_return false;
  if (id) co_return json::isText(json::presentMember(*taps, std::to_string(*id)), noticeId);
  for (const json::Json& shown : *taps) {
    // The type is tested first because get_ref throws on an entry that is not a string.
    if (shown.is_string() && shown.get_ref<const std::string&>() == noticeId) co_return true;
  }
  co_return false;
}

}  // namespace

toolkit::async::Future<bool> BlockedOsLedger::remember(BlockedOsNotice notice) {
  return rememberNotice(std::move(notice)).future();
}

toolkit::async::Future<std::set<int>> BlockedOsLedger::inventory() { return readInventory().future(); }

toolkit::async::Future<void> BlockedOsLedger::forgetInventory() { return forgetStoredInventory().future(); }

toolkit::async::Future<bool> BlockedOsLedger::ownsTap(BlockedOsOwnerPtr owner, std::optional<int> id,
                                                      std::string noticeId) {
  return readOwnsTap(std::move(owner), id, std::move(noticeId)).future();
}

// The stored list stays, so a later inventory() still finds its ids.
void BlockedOsLedger::reset() { issued().clear(); }

}  // namespace korvel::app
