// The blocked-sites page's side of BlockedOsNotifications: the history of the active start,
// hiding what was seen, the on/off switch, and the drain of outcomes a native notice
// producer reports.

#include <algorithm>
#include <exception>
#include <utility>

#include "app/services/notifications/blocked/blocked_os_notifications.h"
#include "app/services/notifications/blocked/blocked_os_snapshot.h"
#include "app/services/notifications/blocked/notices/blocked_os_safe_display.h"
#include "app/services/notifications/notifier/local_notifier.h"
#include "app/services/notifications/scope/reminder_owned_preferences.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "lib/crypto/sha256.h"
#include "lib/json/members.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace channels = toolkit::channels;

namespace {

// A stored record of ours is a few hundred bytes.
constexpr std::size_t kMaxRecordBytes = 8192;
// A batch above this size is skipped whole by _drainNativeOutcomes, not cut down to its first
// hundred items.
constexpr std::size_t kMaxOutcomes = 100;

// A missing, oversized, unparsable or non-object text all give nullopt. Callers then act as if
// nothing had been stored, so a damaged record means watermark 0 or cursor 0 and not an error.
std::optional<json::Json> readRecord(const Preferences& prefs, const std::string& key) {
  const std::optional<std::string> text = prefs.getString(key);
  if (!text) return std::nullopt;
  std::optional<json::Json> record = json::readBounded(*text, kMaxRecordBytes);
  if (!record || !record->is_object()) return std::nullopt;
  return record;
}

std::string compact(const json::Json& value) { return json::writeCompact(value, json::Utf8Policy::ReplaceInvalid).value(); }

// The "seq" of the hidden watermark when it is for this history; 0 otherwise.
std::int64_t hiddenSeq(const Preferences& prefs, const BlockedOsStart& start) {
  // Sequence numbers are compared only within one history. The record counts only if both its
  // profile scope and its history generation match the start; otherwise a watermark of 50 from an
  // earlier history would hide the first fifty events of a new one.
  const std::optional<json::Json> hidden =
      readRecord(prefs, start.owner->accountScope().key(BlockedOsNotifications::kHiddenKey));
  if (!hidden || json::textMember(*hidden, "profile_scope") != start.profileScope ||
      json::textMember(*hidden, "history_generation") != start.historyGeneration) {
    return 0;
  }
  return json::integerMember(*hidden, "seq").value_or(0);
}

// Keeps the order of the input and drops whatever is malformed, not displayable or already hidden.
// With a watermark of 5, events with seq 4, 5 and 6 leave only 6, because the watermark itself
// counts as seen.
std::vector<BlockedSite> displayableEvents(const json::Json& events, std::int64_t watermark) {
  std::vector<BlockedSite> sites;
  for (const json::Json& item : events) {
    if (!item.is_object()) continue;
    const std::optional<std::string> rule = json::textMember(item, "rule");
    const std::optional<std::string> host = json::textMember(item, "host");
    // The raw texts are checked before the item is parsed, so an event with an unfit rule or host
    // never becomes a BlockedSite.
    if (!rule || !host || !blockedOsSafeDisplay(*rule) || !blockedOsSafeDisplay(*host)) continue;
    std::optional<BlockedSite> site;
    // A format error costs only the item it occurs in; site stays empty and the loop goes on with
    // the next event.
    try {
      site = BlockedSite::fromJson(item);
    } catch (const BlockedSiteFormatError&) {
    }
    if (site && site->seq > watermark) sites.push_back(std::move(*site));
  }
  return sites;
}

// Asks the native side for a snapshot, updates the active start from it, drains the reported
// outcomes and only then returns the visible events. An empty list can mean either no events or no
// usable snapshot; availability() tells the two apart.
async::Task<std::vector<BlockedSite>> fetchTask() {
  BlockedOsNotifications::_install();
  if (!BlockedOsNotifications::current()) {
    async::Future<void> restoring = BlockedOsNotifications::restoreForTap();
    co_await restoring;
  }
  // The start is pinned before the waits that follow. Each later _holds(start) asks whether this
  // same start is still the active one, since an account change or a new start may come in
  // between.
  const BlockedOsStartPtr start = BlockedOsNotifications::current();
  if (!start || !start->owner->isCurrent() || !start->profileScope) co_return std::vector<BlockedSite>{};

  async::Future<channels::EncodableValue> asking = BlockedOsNotifications::_request(start->selectors());
  const std::optional<json::Json> snapshot = decodeBlockedOsReply(co_await asking);
  if (!BlockedOsNotifications::_sameSnapshot(start, snapshot)) {
    // A start that was replaced during the wait must leave availability alone, because the value
    // now belongs to its successor.
    if (BlockedOsNotifications::_holds(start)) BlockedOsNotifications::availability().setValue("unavailable");
    co_return std::vector<BlockedSite>{};
  }
  BlockedOsNotifications::availability().setValue("available");
  // This comparison has to come before the assignment below. Once the new generation is stored the
  // two would be equal, and the gate would never be reset for a new history.
  if (json::textMember(*snapshot, "history_generation") != start->historyGeneration) start->gate.reset();
  start->historyGeneration = json::textMember(*snapshot, "history_generation");
  // A snapshot without a native generation keeps the known one here, while _adopt falls back to 0.
  start->nativeGeneration = blockedOsNativeGeneration(*snapshot).value_or(start->nativeGeneration);
  start->appliedPayloadSha256 = json::textMember(*snapshot, "applied_payload_sha256");

  // Draining is a side job of the fetch: if it fails, the failure is recorded as a fact and the
  // page still gets its list.
  if (const json::Json* outcomes = json::presentMember(*snapshot, "native_notice_outcomes")) {
    try {
      async::Future<void> draining = BlockedOsNotifications::_drainNativeOutcomes(start, *outcomes);
      co_await draining;
    } catch (const std::exception&) {
      if (BlockedOsNotifications::_holds(start)) BlockedOsNotifications::_fact(start, "outcome_storage_failed", true);
    }
  }

  async::Future<std::shared_ptr<Preferences>> opening = Preferences::getInstance();
  const std::shared_ptr<Preferences> prefs = co_await opening;
  // The drain and the opening of the preferences both waited, so the start is tested again before
  // its history is shown.
  if (!BlockedOsNotifications::_holds(start)) co_return std::vector<BlockedSite>{};
  co_return displayableEvents(snapshot->at("events"), hiddenSeq(*prefs, *start));
}

// Writes the hidden watermark while the start still reads the same history.
async::Task<bool> writeHidden(std::shared_ptr<Preferences> prefs, BlockedOsStartPtr start, std::string profileScope,
                              std::string generation, std::int64_t seq) {
  // Runs in its turn on the owned preferences, possibly after the start has moved on. Having
  // nothing to write then counts as success, since clearTask treats false as a failed save.
  if (!BlockedOsNotifications::_holds(start) || start->profileScope != profileScope ||
      start->historyGeneration != generation) {
    co_return true;
  }
  const std::string key = start->owner->accountScope().key(BlockedOsNotifications::kHiddenKey);
  // The watermark only moves forward within one history. If 9 is stored and this call brings 6, 9
  // is written again, so two overlapping clears cannot bring hidden events back.
  if (std::optional<json::Json> stored = readRecord(*prefs, key);
      stored && json::textMember(*stored, "profile_scope") == profileScope &&
      json::textMember(*stored, "history_generation") == generation) {
    seq = std::max(seq, json::integerMember(*stored, "seq").value_or(0));
  }
  json::Json record = json::Json::object();
  record["profile_scope"] = profileScope;
  record["history_generation"] = generation;
  record["seq"] = seq;
  async::Future<bool> writing = prefs->setString(key, compact(record));
  co_return co_await writing;
}

// Nothing is deleted on the native side. Clearing stores the highest seq the page could show, and
// later fetches filter against it.
async::Task<> clearTask() {
  const BlockedOsStartPtr start = BlockedOsNotifications::current();
  if (!start || !start->owner->isCurrent()) co_return;
  async::Future<std::vector<BlockedSite>> fetching = BlockedOsNotifications::fetch();
  const std::vector<BlockedSite> sites = co_await fetching;
  // A failed fetch also returns an empty list, so availability is checked before anything is
  // written. The two optionals are dereferenced below and must be present.
  if (!BlockedOsNotifications::_holds(start) || BlockedOsNotifications::availability().value() != "available" ||
      !start->profileScope || !start->historyGeneration) {
    co_return;
  }
  // fetch has already left out hidden events, so with nothing new this stays 0, and the maximum
  // taken in writeHidden keeps the stored value.
  std::int64_t seq = 0;
  for (const BlockedSite& site : sites) seq = std::max(seq, site.seq);
  const std::string profileScope = *start->profileScope;
  const std::string generation = *start->historyGeneration;
  async::Future<std::optional<bool>> writing = ReminderOwnedPreferences::run<bool>(
      start->owner->accountScope(), [start, profileScope, generation, seq](std::shared_ptr<Preferences> prefs) {
        return writeHidden(std::move(prefs), start, profileScope, generation, seq).future();
      });
  // Only an explicit false throws; an empty result, meaning no answer from the write, passes
  // quietly.
  if ((co_await writing) == false) throw async::StateError("Block history watermark not saved");
}

// The owner's own choice wins, then the shared key, then on by default. A scope that may not store
// reads as off, and that is tested again after the wait.
async::Task<bool> notificationsOnTask(ReminderAccountScope scope) {
  if (!scope.mayStore()) co_return false;
  async::Future<std::shared_ptr<Preferences>> opening = Preferences::getInstance();
  const std::shared_ptr<Preferences> prefs = co_await opening;
  if (!scope.mayStore()) co_return false;
  if (std::optional<bool> owned = prefs->getBool(scope.key(BlockedOsNotifications::kNotifyOwnerKey))) co_return *owned;
  co_return prefs->getBool(BlockedOsNotifications::kNotifyKey).value_or(true);
}

async::Task<> setNotificationsTask(bool on) {
  BlockedOsNotifications::_install();
  const ReminderAccountScope scope = ReminderAccount::capture();
  const BlockedOsStartPtr start = BlockedOsNotifications::current();
  // The immediate stop applies only if the active start belongs to the account that is making the
  // choice.
  if (!on && start && start->owner->accountScope().owner() == scope.owner()) {
    // Off at once: the native side stops before the choice is even stored.
    start->enabled = false;
    channels::EncodableMap ask = start->selectors();
    ask.set("draxo_request", "block_notice_configure");
    ask.set("configuration", start->configuration());
    // The reply is not awaited. updatePreference at the end sends the configuration again and does
    // look at the answer.
    BlockedOsNotifications::_request(std::move(ask)).ignore();
  }
  const std::string key = scope.key(BlockedOsNotifications::kNotifyOwnerKey);
  async::Future<std::optional<bool>> writing = ReminderOwnedPreferences::run<bool>(
      scope, [key, on](std::shared_ptr<Preferences> prefs) { return prefs->setBool(key, on); });
  // Stricter than clearTask: an empty result is an error here too, because the user has to learn
  // that the choice was not kept.
  if ((co_await writing) != true) throw async::StateError("Block preference not saved");

  if (on && scope.mayStore() && BlockedOsNotifications::_holds(start)) {
    async::Future<NotificationPermission> checking = LocalNotifier::checkPermission();
    const NotificationPermission permission = co_await checking;
    if (!scope.mayStore() || !BlockedOsNotifications::_holds(start)) co_return;
    if (permission != NotificationPermission::granted) {
      // The answer to the prompt is not used, since updatePreference reads the permission afresh
      // just below.
      async::Future<NotificationPermission> asking = LocalNotifier::requestPermission();
      co_await asking;
      if (!scope.mayStore() || !BlockedOsNotifications::_holds(start)) co_return;
    }
  }
  if (BlockedOsNotifications::_holds(start)) {
    async::Future<void> updating = BlockedOsNotifications::updatePreference(start);
    co_await updating;
  }
}

bool knownStage(const json::Json& stage) {
  return stage.is_string() && (stage == "permission_denied" || stage == "permission_unknown" ||
                               stage == "os_submitted" || stage == "os_submission_failed");
}

// Reports each new outcome once per stored cursor, in rising seq order, moving the cursor after
// every item so that an interrupted drain resumes where it stopped.
async::Task<bool> drainTurn(std::shared_ptr<Preferences> prefs, BlockedOsStartPtr start, json::Json outcomes) {
  if (!BlockedOsNotifications::_holds(start)) co_return true;
  const std::string& epoch = start->owner->ownerEpoch();
  const std::string key = start->owner->accountScope().key(BlockedOsNotifications::kOutcomesKey);
  std::int64_t cursor = 0;
  // The cursor belongs to one owner epoch. A record from another epoch is ignored and counting
  // starts at 0.
  if (std::optional<json::Json> stored = readRecord(*prefs, key); stored && json::textMember(*stored, "owner_epoch") == epoch) {
    cursor = json::integerMember(*stored, "seq").value_or(0);
  }
  std::int64_t previous = 0;
  for (const json::Json& item : outcomes) {
    const std::optional<std::int64_t> seq = json::integerMember(item, "seq");
    const std::optional<std::int64_t> ts = json::integerMember(item, "ts");
    const json::Json* stage = json::presentMember(item, "stage");
    // The loop stops at a bad item and does not skip it, so the cursor never passes something
    // unreported. Since previous starts at 0, a seq must be at least 1 and strictly rising: for 1,
    // 2, 2, 3 the items 1 and 2 are handled and the second 2 ends the drain.
    if (!seq || !ts || *seq <= previous || *ts < 1 || stage == nullptr || !knownStage(*stage)) break;
    previous = *seq;
    // Items already reported still pass through the order check above, so they set the lower bound
    // for the new ones.
    if (*seq <= cursor) continue;
    if (!BlockedOsNotifications::_holds(start)) break;
    // The fact is appended before the cursor is saved. If the run ends between the two, the item
    // is sent again next time under the same id, because the id depends only on owner, epoch and
    // seq.
    const std::string id = BlockedOsNotifications::_outcomeEventId(*start->analyticsOwner, epoch, *seq);
    async::Future<void> appending = TrialOfferAnalytics::appendNativeNoticeFactDurably(
        id, *start->analyticsOwner, stage->get<std::string>(), *ts);
    co_await appending;
    if (!BlockedOsNotifications::_holds(start)) break;
    json::Json record = json::Json::object();
    record["owner_epoch"] = epoch;
    record["seq"] = *seq;
    async::Future<bool> writing = prefs->setString(key, compact(record));
    // The throw ends the batch, so no later item is reported past a cursor that was not saved.
    // fetchTask has a catch around the drain for this.
    if (!co_await writing) {
      async::Future<void> reloading = prefs->reload();
      co_await reloading;
      throw async::StateError("Native outcome cursor not saved");
    }
    cursor = *seq;
  }
  co_return true;
}

}  // namespace

async::Future<std::vector<BlockedSite>> BlockedOsNotifications::fetch() { return fetchTask().future(); }

async::Future<void> BlockedOsNotifications::clear() { return clearTask().future(); }

async::Future<bool> BlockedOsNotifications::notificationsOn(std::optional<ReminderAccountScope> scope) {
  // Without a scope the account is captured at the moment of the call, before the task first
  // waits.
  return notificationsOnTask(scope ? *scope : ReminderAccount::capture()).future();
}

async::Future<void> BlockedOsNotifications::setNotifications(bool on) { return setNotificationsTask(on).future(); }

async::Future<void> BlockedOsNotifications::_drainNativeOutcomes(BlockedOsStartPtr start, json::Json outcomes) {
  // An unusable batch gives a finished future and not an error, and the native side's outcomes are
  // left unreported.
  if (!outcomes.is_array() || outcomes.size() > kMaxOutcomes || !start->analyticsOwner || !_holds(start)) {
    return async::makeReadyFuture();
  }
  return ReminderOwnedPreferences::run<bool>(start->owner->accountScope(),
                                             [start, outcomes](std::shared_ptr<Preferences> prefs) {
                                               return drainTurn(std::move(prefs), start, outcomes).future();
                                             })
      .then([](const std::optional<bool>&) {});
}

// Gives the same id for the same three inputs on every run. The zero bytes keep the fields apart:
// "ab" with "c" and "a" with "bc" would otherwise hash the same text.
std::string BlockedOsNotifications::_outcomeEventId(const std::string& analyticsOwner, const std::string& ownerEpoch,
                                                    std::int64_t seq) {
  std::string material = "korvel.blocked.native.v1";
  material.push_back('\0');
  material += analyticsOwner;
  material.push_back('\0');
  material += ownerEpoch;
  material.push_back('\0');
  material += std::to_string(seq);
  const std::string hex = crypto::sha256Hex(crypto::asBytes(material));
  // Shapes the first 32 hex digits like a UUID, 8-4-4-4-12. Digits 12 and 16 are left out and
  // replaced by a fixed 4 and 8, which is why the pieces resume at 13 and 17.
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-4" + hex.substr(13, 3) + "-8" + hex.substr(17, 3) + "-" +
         hex.substr(20, 12);
}

}  // namespace korvel::app
