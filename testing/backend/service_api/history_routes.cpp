/*
 * Answers the history request from two sources: the present services, read from the shared state
 * at each request, and a list of past ones built once in the constructor and kept here. The calls
 * that delete, restore or cancel edit that list in place, so the next request shows their effect,
 * while data set by a test replaces both sources. The list, the replacement and the language log
 * share one mutex. A request takes that mutex first and the state lock inside it, so code calling
 * in here must not already hold the state lock, or the two could deadlock.
 */
#include "testing/backend/service_api/history_routes.h"

#include <utility>

#include "lib/text/ascii_case.h"
#include "testing/backend/service_api/route_script.h"
#include "testing/backend/service_api/services_routes.h"

namespace korvel::testing::backend {

namespace {

// The history record of a suspended service of the account, as the suspended list gives it.
json::Json suspendedItem(const json::Json& paused, const StoryDates& story) {
  json::Json item{{"id", memberIdText(paused)}, {"status", "suspended"}, {"date_added", story.at(-92, " 09:30:00")}};
  for (const char* key : {"vpn_tier", "label", "location_name", "country", "ipv4", "date_suspended", "restore_until",
                          "can_delete"}) {
    // A field that is absent or null in the suspended list is left out of the record altogether,
    // so no key here carries null.
    if (auto it = paused.find(key); it != paused.end() && !it->is_null()) item[key] = *it;
  }
  // The flag is the country code in lower case, "PL" giving "pl"; without a country in text form
  // there is no flag.
  if (auto it = paused.find("country"); it != paused.end() && it->is_string()) {
    item["flag"] = text::asciiLower(it->get<std::string>());
  }
  return item;
}

}  // namespace

// The three fixed records come first and the suspended ones are then put in front of them. Dates
// are offsets from the story's start: 9032 was cancelled at -32 but is paid until 3, so it still
// has paid time left and can be restored, while 901 ran out at -660.
HistoryRoutes::HistoryRoutes(const StoryDates& story, const ServicesRoutes* services)
    : _past(json::Json::array({
          json::Json{{"id", "901"},
                     {"vpn_tier", "personal"},
                     {"location_name", "Warsaw"},
                     {"country", "PL"},
                     {"flag", "pl"},
                     {"status", "canceled"},
                     {"date_added", story.at(-720, " 10:00:00")},
                     {"paid_until", story.at(-660, " 10:00:00")},
                     {"date_canceled", story.at(-658, " 08:00:00")},
                     {"end_reason", "expired"},
                     {"can_delete", false}},
          json::Json{{"id", "9031"},
                     {"vpn_tier", "personal"},
                     {"location_name", "Frankfurt"},
                     {"country", "DE"},
                     {"flag", "de"},
                     {"status", "pending"},
                     {"date_added", story.at(-2, " 12:00:00")},
                     {"can_delete", true},
                     {"pending_order", {{"service_id", "9031"}, {"invoice_id", "inv-9031"}, {"amount", "4.99"},
                                        {"currency", "USD"}, {"term_months", 1}}},
                     {"events", json::Json::array({json::Json{{"at", story.at(-2, " 12:00:00")}, {"kind", "created"}}})}},
          json::Json{{"id", "9032"},
                     {"vpn_tier", "personal"},
                     {"label", "Office"},
                     {"location_name", "Helsinki"},
                     {"country", "FI"},
                     {"flag", "fi"},
                     {"ipv4", "203.0.113.32"},
                     {"status", "canceled"},
                     {"date_added", story.at(-362, " 08:00:00")},
                     {"paid_until", story.at(3, " 08:00:00")},
                     {"date_canceled", story.at(-32, " 10:15:00")},
                     {"end_reason", "canceled_by_customer"},
                     {"can_restore", true},
                     {"events", json::Json::array({json::Json{{"at", story.at(-32, " 10:15:00")}, {"kind", "canceled"},
                                                              {"reason", "canceled_by_customer"}},
                                                   json::Json{{"at", story.at(-362, " 08:00:00")}, {"kind", "created"}},
                                                   json::Json{{"at", story.at(-362, " 08:01:00")}, {"kind", "paid"}}})}},
      })) {
  // The suspended services are the account's suspended list, so both pages count the same.
  if (services == nullptr) return;
  // Read once, here: the pointer isn't kept, so the services object need not outlive this call,
  // and later changes to its suspended list don't reach the history.
  const json::Json paused = services->suspended();
  if (!paused.is_array()) return;
  // The insert position moves on with each record, which keeps the suspended list's order: the
  // first goes to 0, the second to 1, and 901 follows them. Inserting at the front each time would
  // reverse it.
  std::size_t at = 0;
  for (const json::Json& service : paused) {
    if (service.is_object()) _past.insert(_past.begin() + static_cast<std::ptrdiff_t>(at++), suspendedItem(service, story));
  }
}

namespace {

// Points into the array itself, so the caller must hold the mutex and drop the pointer before
// anything is added or erased. Ids match as text: a numeric id would not equal "901".
json::Json* pastService(json::Json& past, const std::string& serviceId) {
  for (json::Json& item : past) {
    if (item.is_object() && item.value("id", json::Json("")) == serviceId) return &item;
  }
  return nullptr;
}

}  // namespace

// Id and status must both match, so "9031" is removed while "901", already cancelled, stays and
// gives false. Erasing invalidates the iterator, hence the return straight after it.
bool HistoryRoutes::deletePending(const std::string& serviceId) {
  std::lock_guard lock(_mutex);
  for (auto it = _past.begin(); it != _past.end(); ++it) {
    if (it->is_object() && it->value("id", json::Json("")) == serviceId && it->value("status", json::Json("")) == "pending") {
      _past.erase(it);
      return true;
    }
  }
  return false;
}

// A missing flag counts as false. Clearing it on success makes a second restore of 9032 return
// false.
bool HistoryRoutes::restore(const std::string& serviceId) {
  std::lock_guard lock(_mutex);
  json::Json* item = pastService(_past, serviceId);
  if (item == nullptr || item->value("can_restore", json::Json(false)) != json::Json(true)) return false;
  (*item)["status"] = "active";
  (*item)["can_restore"] = false;
  item->erase("date_canceled");
  item->erase("end_reason");
  return true;
}

// Works once per service, since the status is no longer "suspended" afterwards. Records built from
// the suspended list never get "can_restore", so a service cancelled here can't be brought back
// through restore.
bool HistoryRoutes::cancel(const std::string& serviceId) {
  std::lock_guard lock(_mutex);
  json::Json* item = pastService(_past, serviceId);
  if (item == nullptr || item->value("status", json::Json("")) != "suspended") return false;
  (*item)["status"] = "canceled";
  (*item)["end_reason"] = "canceled_by_customer";
  item->erase("restore_until");
  return true;
}

void HistoryRoutes::setData(std::optional<json::Json> data) {
  std::lock_guard lock(_mutex);
  _data = std::move(data);
}

// Hands out a copy made under the lock, so a test can read it while requests still add to the log.
std::vector<std::string> HistoryRoutes::languages() const {
  std::lock_guard lock(_mutex);
  return _languages;
}

std::optional<BackendAnswer> HistoryRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  if (request.route != "/services/history" || request.method != "GET") return std::nullopt;
  if (auto refused = refuseWithoutBearer(request)) return refused;
  std::lock_guard lock(_mutex);
  // Logged after the bearer check and before the replacement data: a refused request leaves no
  // entry, one answered with replaced data does.
  _languages.push_back(request.queryValue("lang"));
  if (_data) return success(*_data);
  json::Json items = json::Json::array();
  {
    // The inner block releases the state lock as soon as the present services are copied; the past
    // ones need only this object's mutex.
    auto stateLock = lockState(state);
    for (const json::Json& service : state.services(stateLock)) {
      if (!service.is_object()) continue;
      json::Json item = {{"id", service.value("id", json::Json(""))},
                         {"status", "active"},
                         {"location_name", service.value("location", json::Json(""))},
                         {"ipv4", service.value("ipv4", json::Json(""))}};
      items.push_back(std::move(item));
    }
  }
  for (const json::Json& past : _past) items.push_back(past);
  return success(std::move(items));
}

}  // namespace korvel::testing::backend
