/*
 * Answers the trial offer, the trial eligibility and the order of a free entry from data held in
 * the module. The two GET routes note the request, give a queued answer if there is one, and
 * otherwise copy the stored data under _mutex and put the requester's client id into the copy
 * under the state's lock. The free entry route works under _mutex alone and remembers which
 * services already have their entry.
 */
#include "testing/backend/service_api/billing/trial_routes.h"

#include <utility>

#include "lib/text/number_text.h"
#include "testing/backend/core/story_dates.h"
#include "testing/backend/service_api/account/account_directory.h"

namespace korvel::testing::backend {

namespace {

// The keys under which the script keeps queued answers and recorded bodies; queueing and taking
// must use the same one, or a queued answer is never found.
constexpr const char* kOffer = "offer";
constexpr const char* kEligibility = "eligibility";
constexpr const char* kEntryFree = "entry-free";

}  // namespace

// The settings are kept by reference and read again on requests, so they must outlive this module.
// The first charge date is worked out once here and has to agree with "days".
TrialRoutes::TrialRoutes(const BackendSettings& settings)
    : _settings(settings),
      _offer(json::Json{{"eligible", true},
                        {"days", 7},
                        {"first_charge", StoryDates(settings).day(7)},
                        {"price", "9.99"},
                        {"currency", "USD"},
                        {"months", 1},
                        {"max_quantity", 2},
                        {"offer_window", true},
                        {"client_id", "1001"}}),
      _eligibility(json::Json{{"eligible", true}, {"offer_window", true}, {"client_id", "1001"}}) {}

std::optional<BackendAnswer> TrialRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  if (request.route == "/subscriptions/recurring/trial" && request.method == "GET") {
    if (auto refused = refuseWithoutBearer(request)) return refused;
    json::Json offer;
    {
      std::lock_guard lock(_mutex);
      const std::string term = request.queryValue("term_months");
      // Noted before the queue is looked at, so offerTerms() also lists requests that got a queued
      // answer, though not those refused for lacking a bearer token.
      _offerTerms.push_back(term);
      if (std::optional<BackendAnswer> queued = _script.take(kOffer)) return queued;
      offer = _offer;
      // Only the copy changes, so the next request starts from the stored months again. With
      // term_months=12 the answer says 12 months while the price stays "9.99"; text that is not a
      // whole number leaves the months as stored, and an offer that is not an object is sent
      // untouched.
      if (const std::optional<std::uint64_t> months = text::wholeNumber(term); months && offer.is_object()) {
        offer["months"] = *months;
      }
    }
    // The state's lock is taken only after this module's own is let go.
    return success(forRequester(std::move(offer), request, state));
  }
  if (request.route == "/subscriptions/trial-eligibility" && request.method == "GET") {
    if (auto refused = refuseWithoutBearer(request)) return refused;
    json::Json eligibility;
    {
      std::lock_guard lock(_mutex);
      ++_eligibilityReads;
      if (std::optional<BackendAnswer> queued = _script.take(kEligibility)) return queued;
      eligibility = _eligibility;
    }
    return success(forRequester(std::move(eligibility), request, state));
  }
  if (auto id = matchRoute("/services/{}/entry-free", request.route); id && request.method == "POST") {
    return entryFree((*id)[0], request);
  }
  return std::nullopt;
}

json::Json TrialRoutes::forRequester(json::Json data, const ReceivedRequest& request, ServiceApiState& state) const {
  // Data a test set without a "client_id" goes out without one, which lets a test leave the field
  // out.
  if (!data.is_object() || !data.contains("client_id")) return data;
  auto lock = lockState(state);
  AccountDirectory accounts(state, lock, _settings);
  if (const json::Json* session = accounts.sessionOfRequest(request)) {
    // Without a session, or with a client id that is not text, the stored id stays in the answer.
    if (const auto id = session->find("client_id"); id != session->end() && id->is_string()) data["client_id"] = *id;
  }
  return data;
}

std::optional<BackendAnswer> TrialRoutes::entryFree(const std::string& serviceId, const ReceivedRequest& request) {
  if (auto refused = refuseWithoutBearer(request)) return refused;
  std::optional<json::Json> body = requestObject(request);
  std::lock_guard lock(_mutex);
  // Recorded before any check, so entryOrders() also holds the orders refused below with 400 or
  // 409; a request without a JSON object is kept with a null body.
  _script.record(kEntryFree, json::Json{{"service_id", serviceId}, {"body", body ? *body : json::Json()}});
  if (std::optional<BackendAnswer> queued = _script.take(kEntryFree)) return queued;
  if (!body || !body->contains("operation_id")) {
    return BackendAnswer{400, json::Json{{"status", "error"}, {"code", "invalid_request"}, {"message", "operation_id"}}};
  }
  // The insert both tests and marks the service: the first order for "1101" answers "entry-1101",
  // the second finds it in the set and gets 409, even with another operation_id. Orders met by a
  // queued answer or a 400 never reach this, so they leave the entry free.
  if (!_freeEntries.insert(serviceId).second) {
    return BackendAnswer{409, json::Json{{"status", "error"},
                                         {"code", "entry_exists"},
                                         {"reason", "open_order"},
                                         {"message", "The free entry is already ordered"}}};
  }
  return BackendAnswer{200, json::Json{{"status", "ok"},
                                       {"kind", "free"},
                                       {"entry_service_id", "entry-" + serviceId},
                                       {"state", "active"}}};
}

void TrialRoutes::setOffer(json::Json data) {
  std::lock_guard lock(_mutex);
  _offer = std::move(data);
}

void TrialRoutes::setEligibility(json::Json data) {
  std::lock_guard lock(_mutex);
  _eligibility = std::move(data);
}

void TrialRoutes::queueOfferAnswer(BackendAnswer answer) {
  std::lock_guard lock(_mutex);
  _script.queue(kOffer, std::move(answer));
}

void TrialRoutes::queueEligibilityAnswer(BackendAnswer answer) {
  std::lock_guard lock(_mutex);
  _script.queue(kEligibility, std::move(answer));
}

void TrialRoutes::queueEntryAnswer(BackendAnswer answer) {
  std::lock_guard lock(_mutex);
  _script.queue(kEntryFree, std::move(answer));
}

std::vector<std::string> TrialRoutes::offerTerms() {
  std::lock_guard lock(_mutex);
  return _offerTerms;
}

int TrialRoutes::eligibilityReads() {
  std::lock_guard lock(_mutex);
  return _eligibilityReads;
}

json::Json TrialRoutes::entryOrders() {
  std::lock_guard lock(_mutex);
  return _script.bodies(kEntryFree);
}

}  // namespace korvel::testing::backend
