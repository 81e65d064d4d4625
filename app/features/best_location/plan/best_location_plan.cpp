/*
 * Keeps the planned locations as one JSON text under a single preference key. The three public
 * operations each queue a coroutine body on one shared serial chain, and those bodies open the
 * preferences and then go through readPlan and writePlan. A load and a removal therefore judge a
 * stored plan by the same rules, and a save and a removal write it the same way. The caller's test
 * is asked again after the preferences are opened, because its answer can change while a body is
 * suspended.
 */
#include "app/features/best_location/plan/best_location_plan.h"

#include <chrono>
#include <memory>
#include <utility>

#include "app/services/local_stores/local_store_context.h"
#include "app/services/preferences/preferences.h"
#include "lib/json/members.h"
#include "lib/json/reader.h"
#include "lib/json/value_text.h"
#include "lib/json/writer.h"
#include "lib/log/log.h"
#include "lib/time/iso8601.h"
#include "lib/time/micro_time.h"
#include "platform/toolkit/async/serial_queue.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

constexpr const char* kTag = "PLAN";

// The one chain every operation of the store goes through, so that a load issued right after
// a save reads what the save wrote. Process-wide, never freed.
async::SerialQueue& chain() {
  static auto* queue = new async::SerialQueue();
  return *queue;
}

bool wanted(const CurrencyTest& isCurrent) { return !isCurrent || isCurrent(); }

std::string key() { return std::string(BestLocationPlan::kPreferenceKey); }

// An unknown account becomes empty text, which decode never treats as a mismatch and writePlan
// leaves out of the stored value.
std::string currentOwner() { return LocalStoreContext::get().currentAccountKey().value_or(""); }

// A removal that reports false is only logged: the caller goes on as if the key were gone, and a
// value that stayed is judged again by the next read.
async::Task<> removeStored(std::shared_ptr<Preferences> prefs) {
  const bool kept = co_await prefs->remove(key());
  if (!kept) log::debug(kTag, "the removal of the order plan did not reach the store");
}

// What the stored text says: a usable plan, a plan of another account, or nothing usable.
enum class Reading { plan, foreign, damaged, expired };

// The default reading is damaged, so each bare "return {}" in decode reports a damaged value.
struct StoredPlan {
  Reading reading = Reading::damaged;
  std::vector<PlannedLocation> locations;
};

// The order of the checks matters. The owner is judged before the age and the list, so another
// account's plan is reported as foreign even when it is also too old or its list is malformed, and
// readPlan then leaves it alone.
StoredPlan decode(const std::string& text) {
  std::optional<json::Json> value = json::readBounded(text, BestLocationPlan::kMaxStoredBytes);
  if (!value || !value->is_object()) return {};
  const json::Json* owner = json::presentMember(*value, "owner");
  if (owner != nullptr && !owner->is_string()) return {};
  if (owner != nullptr) {
    const std::string& stored = owner->get_ref<const std::string&>();
    const std::string current = currentOwner();
    // Only two known and different owners make a plan foreign: "alice" read by "bob" is, while
    // "alice" read with nobody signed in is not.
    if (!stored.empty() && !current.empty() && stored != current) return {.reading = Reading::foreign};
  }
  const json::Json* at = json::anyMember(*value, "at");
  const std::optional<time::MicroTime> written = time::parseIso8601(at == nullptr ? "" : json::valueText(*at));
  // Without a readable time the age cannot be judged, so the value counts as too old instead of
  // living on forever.
  if (!written) return {.reading = Reading::expired};
  const time::MicroTime now = time::toMicroTime(LocalStoreContext::get().wallNow());
  // An age of exactly 1209600 seconds passes and one microsecond more does not. A time in the
  // future gives a negative age and passes too.
  if (now - *written > std::chrono::seconds(BestLocationPlan::kMaxAgeSeconds)) return {.reading = Reading::expired};
  StoredPlan plan{.reading = Reading::plan};
  const json::Json* locations = json::presentMember(*value, "locations");
  // A missing list is a usable empty plan, so the key is not removed for it; a list of another
  // type is damage.
  if (locations == nullptr) return plan;
  if (!locations->is_array()) return {};
  for (const json::Json& entry : *locations) {
    // An entry that does not decode is dropped alone; the others keep their order.
    if (std::optional<PlannedLocation> location = PlannedLocation::fromJson(entry)) plan.locations.push_back(*location);
  }
  return plan;
}

async::Task<std::vector<PlannedLocation>> readPlan(std::shared_ptr<Preferences> prefs, CurrencyTest isCurrent) {
  if (!wanted(isCurrent)) co_return std::vector<PlannedLocation>{};
  const std::optional<std::string> text = prefs->getString(key());
  if (!text) co_return std::vector<PlannedLocation>{};
  StoredPlan stored = decode(*text);
  switch (stored.reading) {
    case Reading::foreign:
      // Nothing is removed here, so the plan is still there when its owner signs in again.
      co_return std::vector<PlannedLocation>{};
    case Reading::damaged:
    case Reading::expired:
      log::debug(kTag, stored.reading == Reading::damaged ? "dropping a damaged order plan" : "dropping an old order plan");
      if (wanted(isCurrent)) co_await removeStored(prefs);
      co_return std::vector<PlannedLocation>{};
    case Reading::plan:
      break;
  }
  if (!wanted(isCurrent)) co_return std::vector<PlannedLocation>{};
  co_return std::move(stored.locations);
}

// Owner and time are taken at the moment of writing. When takenBody writes back the rest of a
// plan, the 14 days start again and the plan belongs to the account signed in now.
async::Task<> writePlan(std::shared_ptr<Preferences> prefs, std::vector<PlannedLocation> locations,
                        CurrencyTest isCurrent) {
  if (!wanted(isCurrent)) co_return;
  if (locations.empty()) {
    co_await removeStored(prefs);
    co_return;
  }
  json::Json value = json::Json::object();
  if (std::string owner = currentOwner(); !owner.empty()) value["owner"] = std::move(owner);
  value["at"] = time::formatIso8601(LocalStoreContext::get().wallNow());
  json::Json list = json::Json::array();
  for (const PlannedLocation& location : locations) list.push_back(location.toJson());
  value["locations"] = std::move(list);
  std::string text = json::writeCompact(value, json::Utf8Policy::ReplaceInvalid).value();
  const bool kept = co_await prefs->setString(key(), std::move(text));
  if (!kept) log::debug(kTag, "the order plan did not reach the store");
}

async::Task<> saveBody(std::vector<PlannedLocation> locations, CurrencyTest isCurrent) {
  if (!wanted(isCurrent)) co_return;
  std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
  if (!wanted(isCurrent)) co_return;
  async::Task<> writing = writePlan(prefs, std::move(locations), isCurrent);
  co_await writing;
}

async::Task<std::vector<PlannedLocation>> loadBody(CurrencyTest isCurrent) {
  if (!wanted(isCurrent)) co_return std::vector<PlannedLocation>{};
  std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
  if (!wanted(isCurrent)) co_return std::vector<PlannedLocation>{};
  async::Task<std::vector<PlannedLocation>> reading = readPlan(prefs, isCurrent);
  co_return co_await reading;
}

// Reading and writing back happen within one queued body, so no other operation of the store can
// change the plan between the two.
async::Task<> takenBody(std::string country, std::string city, CurrencyTest isCurrent) {
  if (!wanted(isCurrent)) co_return;
  std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
  if (!wanted(isCurrent)) co_return;
  async::Task<std::vector<PlannedLocation>> reading = readPlan(prefs, isCurrent);
  std::vector<PlannedLocation> locations = co_await reading;
  if (!wanted(isCurrent)) co_return;
  for (auto it = locations.begin(); it != locations.end(); ++it) {
    if (it->country != country || it->city != city) continue;
    // The erase invalidates the iterator and the list is moved away next, so the loop has to end
    // here; a second entry with the same ids stays planned.
    locations.erase(it);
    async::Task<> writing = writePlan(prefs, std::move(locations), isCurrent);
    co_await writing;
    co_return;
  }
}

}  // namespace

json::Json PlannedLocation::toJson() const {
  json::Json value = json::Json::object();
  value["country"] = country;
  value["city"] = city;
  return value;
}

std::optional<PlannedLocation> PlannedLocation::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  std::optional<std::string> country = json::textMember(value, "country");
  std::optional<std::string> city = json::textMember(value, "city");
  // A number is not turned into text: an entry with the country 2 is refused.
  if (!country || !city || country->empty() || city->empty()) return std::nullopt;
  return PlannedLocation{.country = std::move(*country), .city = std::move(*city)};
}

async::Future<void> BestLocationPlan::save(std::vector<PlannedLocation> locations, CurrencyTest isCurrent) {
  // The arguments move on into the coroutine's own parameters, so the suspended body does not
  // depend on the closure staying alive.
  return chain().add([locations = std::move(locations), isCurrent = std::move(isCurrent)]() mutable {
    return saveBody(std::move(locations), std::move(isCurrent));
  });
}

async::Future<std::vector<PlannedLocation>> BestLocationPlan::load(CurrencyTest isCurrent) {
  return chain().add([isCurrent = std::move(isCurrent)]() mutable { return loadBody(std::move(isCurrent)); });
}

async::Future<void> BestLocationPlan::taken(std::string country, std::string city, CurrencyTest isCurrent) {
  return chain().add([country = std::move(country), city = std::move(city), isCurrent = std::move(isCurrent)]() mutable {
    return takenBody(std::move(country), std::move(city), std::move(isCurrent));
  });
}

}  // namespace korvel::app
