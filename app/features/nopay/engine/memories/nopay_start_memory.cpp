/*
 * Keeps a reduced copy of a start answer as JSON in the preferences and rebuilds a NopayStart from
 * it, with a second key for the end-shown mark. save reduces the answer through toStored before it
 * queues the write. load reads and parses the text, then fromStored checks the trial id and gives
 * fixed values to fields that are not stored. Both keys go through one serial queue, and the tasks
 * catch their own exceptions, so a failure does not reach the caller.
 */
#include "app/features/nopay/engine/memories/nopay_start_memory.h"

#include <utility>

#include "app/features/nopay/models/json/nopay_json.h"
#include "app/features/nopay/pick/budgets/nopay_pick_budgets.h"
#include "app/features/nopay/pick/candidates/candidate.h"
#include "app/features/nopay/pick/candidates/entry_candidate.h"
#include "app/services/preferences/preferences.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

namespace async = toolkit::async;

// toStored does not write the contract, so fromStored puts this value into the start it rebuilds.
constexpr std::string_view kContract = "nopay-1";

json::Json countryJson(const NopayCountryRef& ref) {
  json::Json out = json::Json::object();
  out["code"] = ref.code;
  out["name"] = ref.name;
  out["basis"] = ref.basis;
  // An absent link leaves its key out, so the country reads back without one.
  if (ref.checkUrl) out["check_url"] = *ref.checkUrl;
  return out;
}

// Node addresses are not kept on the device: the candidates are enough to show the route and
// to match places, and a fresh start answer brings the addresses again.
json::Json withoutAddress(json::Json node) {
  // Both keys are overwritten and not erased, so whoever reads the node back still finds a host
  // and a port.
  node["host"] = "-";
  node["port"] = 22;
  return node;
}

async::Task<void> saveTask(json::Json stored) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    std::string text = json::writeCompact(stored, json::Utf8Policy::ReplaceInvalid).value();
    co_await prefs->setString(std::string(NopayStartMemory::kStartKey), std::move(text));
  } catch (...) {
    // A lost memory only costs the restored view its candidates.
  }
}

async::Task<std::optional<NopayStart>> loadTask(std::int64_t trialId) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    const std::optional<std::string> text = prefs->getString(NopayStartMemory::kStartKey);
    if (!text) co_return std::nullopt;
    const std::optional<json::Json> value = json::readBounded(*text, NopayStartMemory::kMaxStoredBytes);
    if (!value) co_return std::nullopt;
    co_return NopayStartMemory::fromStored(*value, trialId);
  } catch (...) {
    co_return std::nullopt;
  }
}

async::Task<void> removeTask(std::vector<std::string> keys) {
  for (std::string& key : keys) {
    try {
      std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
      co_await prefs->remove(std::move(key));
    } catch (...) {
      // Each key goes on its own; a failed removal leaves a value that the trial id check
      // ignores later.
    }
  }
}

async::Task<void> saveMarkTask(std::string mark) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    co_await prefs->setString(std::string(NopayStartMemory::kEndShownKey), std::move(mark));
  } catch (...) {
  }
}

async::Task<std::optional<std::string>> loadMarkTask() {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    std::optional<std::string> mark = prefs->getString(NopayStartMemory::kEndShownKey);
    // The length is checked on reading, not on writing: a stored mark of 129 bytes answers none
    // and stays in the preferences.
    if (!mark || mark->empty() || mark->size() > NopayStartMemory::kMaxMarkBytes) co_return std::nullopt;
    co_return mark;
  } catch (...) {
    co_return std::nullopt;
  }
}

}  // namespace

// Fields are copied one by one, so the trial secret and whatever else is not named here stays out
// of the preferences. A new field of NopayStart must be added both here and in fromStored to
// survive a restart.
json::Json NopayStartMemory::toStored(const NopayStart& start) {
  json::Json out = json::Json::object();
  out["trial_id"] = start.trialId;
  // Unknown minutes are written as null, which fromStored reads back as none.
  out["minutes"] = start.minutes ? json::Json(*start.minutes) : json::Json(nullptr);
  out["pair_available"] = start.pairAvailable;
  if (start.country) out["country"] = countryJson(*start.country);
  if (start.directCountry) out["direct_country"] = countryJson(*start.directCountry);
  json::Json singles = json::Json::array();
  for (const std::shared_ptr<const Candidate>& single : start.singles) {
    // Null pointers are skipped, so the stored list can be shorter than the one in the start.
    if (single) singles.push_back(withoutAddress(single->toJson()));
  }
  out["singles"] = std::move(singles);
  json::Json entries = json::Json::array();
  for (const std::shared_ptr<const EntryCandidate>& entry : start.entries) {
    if (entry) entries.push_back(withoutAddress(entry->toJson()));
  }
  out["entries"] = std::move(entries);
  return out;
}

std::optional<NopayStart> NopayStartMemory::fromStored(const json::Json& stored, std::int64_t trialId) {
  // The id is compared before any candidate is parsed. A missing id or the text "7" gives none
  // from jInt, which equals no trial.
  if (!stored.is_object() || jInt(stored, "trial_id") != trialId) return std::nullopt;
  try {
    NopayStart start;
    start.contract = std::string(kContract);
    start.trialId = trialId;
    start.minutes = jInt(stored, "minutes");
    if (const json::Json* country = jObject(stored, "country")) start.country = NopayCountryRef::fromJson(*country);
    if (const json::Json* direct = jObject(stored, "direct_country")) {
      start.directCountry = NopayCountryRef::fromJson(*direct);
    }
    // The scope, the prepare flag and the budgets are not stored. A rebuilt start carries default
    // budgets, whatever the saved answer had.
    start.doorsScope = NopayDoorsScope::nopay;
    start.pairAvailable = jBoolOr(stored, "pair_available", false);
    start.prepare = false;
    start.pick = std::make_shared<const NopayPickBudgets>();
    // A missing list gives no candidates, so a stored {"trial_id":7} alone still makes a start.
    for (const json::Json* single : jObjects(stored, "singles")) {
      start.singles.push_back(std::make_shared<const Candidate>(Candidate::fromJson(*single)));
    }
    for (const json::Json* entry : jObjects(stored, "entries")) {
      start.entries.push_back(std::make_shared<const EntryCandidate>(EntryCandidate::fromJson(*entry)));
    }
    return start;
  } catch (...) {
    // A candidate that no longer reads makes the whole memory unusable.
    return std::nullopt;
  }
}

async::Future<void> NopayStartMemory::save(NopayStart start) {
  // Reducing the answer here means the queued task holds only the stored form, without the secret
  // or the hosts.
  json::Json stored = toStored(start);
  return _queue->add([stored = std::move(stored)]() { return saveTask(stored); });
}

async::Future<std::optional<NopayStart>> NopayStartMemory::load(std::int64_t trialId) {
  return _queue->add([trialId]() { return loadTask(trialId); });
}

async::Future<void> NopayStartMemory::clear() {
  // Both keys go in one queued task, so no other operation of this memory runs between the two
  // removals.
  return _queue->add([]() { return removeTask({std::string(kStartKey), std::string(kEndShownKey)}); });
}

async::Future<void> NopayStartMemory::saveEndShownFor(std::string mark) {
  // Removing the key keeps an empty text out of the preferences; loadMarkTask would answer none in
  // either case.
  if (mark.empty()) return _queue->add([]() { return removeTask({std::string(kEndShownKey)}); });
  return _queue->add([mark = std::move(mark)]() { return saveMarkTask(mark); });
}

async::Future<std::optional<std::string>> NopayStartMemory::loadEndShownFor() {
  return _queue->add([]() { return loadMarkTask(); });
}

}  // namespace korvel::app
