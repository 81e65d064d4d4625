/*
 * Answers the sharing and shared-capacity routes of the test backend from one JSON record in the
 * shared state, which the static test controls read and change too. `answer` picks out its routes,
 * checks the bearer, takes the state lock, resolves the caller and hands over to one helper per
 * route. The helpers get their record through `sharing`, which needs that lock. An invitation
 * starts as pending and moves to claimed, revoked or expired without leaving its list. A claim
 * writes two records under one id, one for the giver and one for the receiver, and ending the
 * share by that id removes both.
 */
#include "testing/backend/service_api/sharing_routes.h"

#include <string>
#include <utility>

#include "lib/json/value_text.h"
#include "lib/time/rfc3339.h"

namespace korvel::testing::backend {

namespace {

// The owner of the account's shares: the test account (BackendSettings::testAccountEmail).
constexpr const char* kOwnerEmail = "tester@korvel.test";

// Gives the live record of the module, not a copy, so writes through the reference are what later
// requests see. Use it only while the lock is held. The other functions index its keys without
// checking, so a new key needs its default here.
json::Json& sharing(ServiceApiState& state, const ServiceApiState::Lock& lock) {
  json::Json& record = state.module(lock, SharingRoutes::kModule);
  for (const char* list : {"invites", "shares", "incoming"}) {
    // Only absent keys are filled in, because this runs on every access and must not reset what
    // earlier calls stored.
    if (!record.contains(list)) record[list] = json::Json::array();
  }
  if (!record.contains("max")) record["max"] = SharingRoutes::kDefaultMaxShares;
  if (!record.contains("capacity")) record["capacity"] = json::Json::object();
  if (!record.contains("capacity_requests")) record["capacity_requests"] = json::Json::array();
  // Per request id: {"polls", "polls_until_done", "done" (the finished record, when it
  // progresses), "cancelled"}.
  if (!record.contains("capacity_progress")) record["capacity_progress"] = json::Json::object();
  return record;
}

// Brings an id to text, so that an id stored as the number 12 equals the "12" taken from a path.
std::string idText(const json::Json& value) { return value.is_string() ? value.get<std::string>() : json::valueText(value); }

// The pointer leads into the list itself, so callers can edit the item through it. Adding to or
// erasing from that list may invalidate it. Items without an "id" are passed over, and the first
// match wins if an id occurs twice.
json::Json* findById(json::Json& list, const std::string& id) {
  for (json::Json& item : list) {
    if (item.contains("id") && idText(item["id"]) == id) return &item;
  }
  return nullptr;
}

// An empty token finds nothing among the invitations `createInvite` makes, as each carries the 40
// characters of `inviteToken`. `claim` relies on this when the body has no token.
json::Json* inviteByToken(json::Json& record, const std::string& token) {
  for (json::Json& invite : record["invites"]) {
    if (invite["token"] == token) return &invite;
  }
  return nullptr;
}

// Returns right after the erase, since erasing invalidates the iterator. False means that no item
// had the id, which the capacity DELETE turns into a 404.
bool removeById(json::Json& list, const std::string& id) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->contains("id") && idText((*it)["id"]) == id) {
      list.erase(it);
      return true;
    }
  }
  return false;
}

std::string masked(const std::string& email) {
  const auto at = email.find('@');
  if (email.empty() || at == std::string::npos || at == 0) return email;
  return email.substr(0, 1) + "***" + email.substr(at);
}

// Builds the short form of a service that previews and received shares carry. A service the
// account does not have still gives an object, with its "id" alone, so callers can always read
// that key.
json::Json serviceRef(ServiceApiState& state, const ServiceApiState::Lock& lock, const json::Json& serviceId) {
  const std::string id = idText(serviceId);
  json::Json ref = {{"id", id}};
  if (const json::Json* service = state.service(lock, id)) {
    // The service is read through a const pointer, which cannot add a missing key, so each key is
    // checked before it is read.
    if (service->contains("name")) ref["name"] = (*service)["name"];
    if (service->contains("country_code")) ref["country_code"] = (*service)["country_code"];
    if (service->contains("location")) ref["location"] = (*service)["location"];
    // The protocols by name, as an invitation's preview lists them.
    if (service->contains("protocols") && (*service)["protocols"].is_array()) {
      json::Json names = json::Json::array();
      for (const json::Json& protocol : (*service)["protocols"]) {
        if (protocol.is_object() && protocol.contains("name")) names.push_back(protocol["name"]);
      }
      ref["protocols"] = std::move(names);
    }
  }
  return ref;
}

// An account-wide invitation lists the services present at the time of the call, so a service
// added after the invitation was made is included. A service invitation gives one entry.
json::Json servicesOf(ServiceApiState& state, const ServiceApiState::Lock& lock, const json::Json& invite) {
  json::Json services = json::Json::array();
  if (invite["scope"] == "account") {
    for (const json::Json& service : state.services(lock)) services.push_back(serviceRef(state, lock, service["id"]));
  } else if (!invite["service_id"].is_null()) {
    services.push_back(serviceRef(state, lock, invite["service_id"]));
  }
  return services;
}

// The refusal of an invitation that cannot be previewed or claimed; none for a pending one.
std::optional<BackendAnswer> inviteRefusal(const json::Json* invite) {
  // The null test has to come first, since the other tests read through the pointer. An unknown
  // and a revoked invitation get the same answer.
  if (invite == nullptr || (*invite)["state"] == "revoked") return refusal(404, "invite_not_found", "No such invitation");
  if ((*invite)["state"] == "claimed") return refusal(409, "already_claimed", "This invitation was claimed already");
  if ((*invite)["state"] == "expired") return refusal(410, "invite_expired", "This invitation has expired");
  return std::nullopt;
}

// The list also keeps claimed, revoked and expired invitations, so its size cannot stand for the
// places still taken.
std::size_t pendingInvites(const json::Json& record) {
  std::size_t pending = 0;
  for (const json::Json& invite : record["invites"]) pending += invite["state"] == "pending" ? 1 : 0;
  return pending;
}

// Whether a record of `field` ("owner", "grantee") belongs to the caller; records of callers
// the directory did not issue ("" or none) are the test account's.
bool belongsTo(const json::Json& item, const char* field, const std::string& caller) {
  // A missing field reads as "", which makes a share added by `addIncomingShare` without a
  // "grantee" visible to callers whose id is "".
  const std::string holder = item.contains(field) ? idText(item[field]) : std::string();
  return holder == caller;
}

// Copies the matching records whole, so any extra fields a test put on a share reach the answer.
json::Json ownedBy(const json::Json& list, const char* field, const std::string& caller) {
  json::Json out = json::Json::array();
  for (const json::Json& item : list) {
    if (belongsTo(item, field, caller)) out.push_back(item);
  }
  return out;
}

// All checks run before an id is drawn, so a refused request neither uses up an id nor leaves an
// invitation behind.
BackendAnswer createInvite(const ReceivedRequest& request, ServiceApiState& state, const ServiceApiState::Lock& lock,
                           const std::string& caller) {
  const std::optional<json::Json> body = requestObject(request);
  if (!body) return refusal(400, "invalid_body", "A JSON object is required");
  // A missing scope and one that is not a string both become "", which the next check refuses.
  const std::string scope = body->contains("scope") && (*body)["scope"].is_string() ? (*body)["scope"].get<std::string>() : "";
  if (scope != "account" && scope != "service") return refusal(400, "invalid_scope", "Unknown share scope");
  json::Json& record = sharing(state, lock);
  json::Json serviceId;
  if (body->contains("service_id")) serviceId = (*body)["service_id"];
  // The null test covers both an absent "service_id" and an explicit null. For scope "account" the
  // field is stored as sent and not looked up.
  if (scope == "service" && (serviceId.is_null() || state.service(lock, idText(serviceId)) == nullptr)) {
    return refusal(409, "service_inactive", "This service cannot be shared");
  }
  // Pending invitations count because each may become a share. With a maximum of 5, three shares
  // and one pending invitation leave room for one more; after that 5 >= 5 refuses. A claim needs
  // no check of its own, as it turns one pending invitation into one share and the sum stays the
  // same.
  if (record["shares"].size() + pendingInvites(record) >= record["max"].get<std::size_t>()) {
    return refusal(409, "share_limit", "No more shares are possible");
  }
  const long long id = state.nextId(lock);
  const std::string token = SharingRoutes::inviteToken(id);
  const time::WallTime now = state.clock().wallNow();
  // The expiry of 72 hours is only reported to clients. What refuses an invitation is its "state",
  // which becomes "expired" through `expireInvite`, not by the clock moving on.
  record["invites"].push_back({{"id", id},
                               {"token", token},
                               {"scope", scope},
                               {"service_id", serviceId},
                               {"email", body->contains("email") ? (*body)["email"] : json::Json("")},
                               {"created_at", time::formatRfc3339(now)},
                               {"expires_at", time::formatRfc3339(now + std::chrono::hours(72))},
                               {"state", "pending"},
                               {"owner", caller}});
  return success({{"invite_id", id}, {"url", "https://korvel.test/s/" + token}});
}

// Shows the giver's side. The invitations are rebuilt field by field, which leaves out the token
// and masks the email, while shares are copied as stored.
BackendAnswer outgoing(ServiceApiState& state, const ServiceApiState::Lock& lock, const std::string& caller) {
  json::Json& record = sharing(state, lock);
  json::Json invites = json::Json::array();
  for (const json::Json& invite : record["invites"]) {
    if (invite["state"] != "pending" || !belongsTo(invite, "owner", caller)) continue;
    invites.push_back({{"id", invite["id"]},
                       {"scope", invite["scope"]},
                       {"service_id", invite["service_id"]},
                       {"invited_email_masked", masked(idText(invite["email"]))},
                       {"created_at", invite["created_at"]},
                       {"expires_at", invite["expires_at"]}});
  }
  return success({{"shares", ownedBy(record["shares"], "owner", caller)}, {"invites", std::move(invites)}, {"max", record["max"]}});
}

// Changes no invitation, so it can be repeated before a claim. It shares `inviteRefusal` with
// `claim`, so both refuse a given state alike.
BackendAnswer preview(const ReceivedRequest& request, ServiceApiState& state, const ServiceApiState::Lock& lock) {
  json::Json& record = sharing(state, lock);
  const json::Json* invite = inviteByToken(record, request.queryValue("token"));
  if (auto refused = inviteRefusal(invite)) return *refused;
  return success({{"scope", (*invite)["scope"]},
                  {"owner_email_masked", masked(kOwnerEmail)},
                  {"services", servicesOf(state, lock, *invite)},
                  {"expires_at", (*invite)["expires_at"]},
                  {"invited_email", masked(idText((*invite)["email"]))}});
}

// Turns a pending invitation into a share. The refusals come before the first write, so a refused
// claim leaves the invitation as it was.
BackendAnswer claim(const ReceivedRequest& request, ServiceApiState& state, const ServiceApiState::Lock& lock,
                    const std::string& caller) {
  const std::optional<json::Json> body = requestObject(request);
  // A body that is missing or not an object gives an empty token, and so ends as
  // "invite_not_found" rather than as a 400.
  const std::string token = body && body->contains("token") ? idText((*body)["token"]) : "";
  json::Json& record = sharing(state, lock);
  json::Json* invite = inviteByToken(record, token);
  if (auto refused = inviteRefusal(invite)) return *refused;
  // An empty caller is exempt, because it stands for both sides at once and could otherwise never
  // claim what it created.
  if (!caller.empty() && belongsTo(*invite, "owner", caller)) {
    return refusal(409, "own_invite", "You cannot accept your own invitation");
  }
  (*invite)["state"] = "claimed";
  // The share and its incoming counterpart get the same id, by which DELETE /shares/{id} finds
  // both. The `invite` pointer stays usable through the two additions below, as they go to other
  // lists than "invites".
  const long long id = state.nextId(lock);
  const json::Json services = servicesOf(state, lock, *invite);
  json::Json serviceIds = json::Json::array();
  for (const json::Json& service : services) serviceIds.push_back(service["id"]);
  record["shares"].push_back({{"id", id},
                              {"scope", (*invite)["scope"]},
                              {"service_id", (*invite)["service_id"]},
                              {"grantee_email_masked", masked("guest@example.test")},
                              {"created_at", time::formatRfc3339(state.clock().wallNow())},
                              {"last_used_at", nullptr},
                              {"active", true},
                              {"owner", (*invite)["owner"]}});
  // The services are stored as they are now, so the received share does not follow later changes
  // to the account's services.
  record["incoming"].push_back({{"id", id},
                                {"scope", (*invite)["scope"]},
                                {"owner_email_masked", masked(kOwnerEmail)},
                                {"services", services},
                                {"grantee", caller}});
  return success({{"share_id", id}, {"scope", (*invite)["scope"]}, {"service_ids", std::move(serviceIds)}});
}

// Takes the lock itself, so `answer` calls it before taking its own.
BackendAnswer shareLoad(ServiceApiState& state, const std::string& serviceId) {
  auto lock = lockState(state);
  if (state.service(lock, serviceId) == nullptr) return serviceNotFound(serviceId);
  json::Json& record = sharing(state, lock);
  int guests = 0;
  for (const json::Json& share : record["shares"]) {
    // An account-wide share counts as a guest of each service. One such share and two for service
    // "7" give "7" three guests and any other service one.
    if (share["scope"] == "account" || idText(share["service_id"]) == serviceId) ++guests;
  }
  return success({{"service_id", serviceId},
                  {"guests", guests},
                  {"seats_used", guests},
                  {"seats_total", record["max"]}});
}

// Takes the lock itself, like `shareLoad`. An empty result means that neither the route nor the
// method is one it answers.
std::optional<BackendAnswer> capacity(const ReceivedRequest& request, ServiceApiState& state) {
  if (request.route == "/shared-vpn/capacity" && request.method == "GET") {
    const std::string pricing = request.queryValue("pricing_id");
    if (pricing.empty()) return refusal(400, "pricing_required", "pricing_id is required");
    auto lock = lockState(state);
    json::Json& record = sharing(state, lock);
    // A price without a capacity set by the test gets the fixed answer below, so tests that do not
    // care about capacity need no setup.
    if (record["capacity"].contains(pricing)) return success(record["capacity"][pricing]);
    return success({{"available_now", 3}, {"max_available", 10}, {"can_grow", true}, {"eta_minutes", 15}});
  }
  auto id = matchRoute("/shared-vpn/capacity-requests/{}", request.route);
  if (!id) return std::nullopt;
  auto lock = lockState(state);
  json::Json& record = sharing(state, lock);
  json::Json& requests = record["capacity_requests"];
  if (request.method == "GET") {
    const json::Json* found = findById(requests, (*id)[0]);
    if (found == nullptr) return refusal(404, "capacity_request_not_found", "No such capacity request");
    // The lookup above comes first, so polls of an unknown or cancelled request are not counted. A
    // request made by `addCapacityRequest` has no progress yet and gets an entry at its first
    // poll.
    json::Json& progress = record["capacity_progress"][(*id)[0]];
    if (!progress.is_object()) progress = json::Json::object();
    // A preparation answers its starting record for its first polls, then the finished one.
    const int polls = progress.value("polls", 0) + 1;
    progress["polls"] = polls;
    // With "polls_until_done" at 1, the first poll (1 <= 1) answers the starting record and the
    // second (2 > 1) the finished one. At 0 the first poll is already finished. Without "done" the
    // starting record is answered each time.
    if (!progress.contains("done") || polls <= progress.value("polls_until_done", 0)) return success(*found);
    json::Json done = progress["done"];
    // The finished record is supplied without knowing the id, so the id of the request is put in
    // here.
    done["id"] = (*found)["id"];
    return success(std::move(done));
  }
  if (request.method == "DELETE") {
    if (!removeById(requests, (*id)[0])) return refusal(404, "capacity_request_not_found", "No such capacity request");
    // The progress entry outlives the request, so `capacityCancelled` and `capacityPolls` still
    // answer after the request is gone.
    record["capacity_progress"][(*id)[0]]["cancelled"] = true;
    return success(json::Json::object());
  }
  return std::nullopt;
}

}  // namespace

// An empty result leaves the request unanswered by this module. Routes are sorted out before the
// bearer check, so a route of another family never gets a 401 from here.
std::optional<BackendAnswer> SharingRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  const std::string& route = request.route;
  const bool shares = route == "/shares" || route.starts_with("/shares/");
  const bool shared = route.starts_with("/shared-vpn/");
  std::optional<std::vector<std::string>> loadOf = matchRoute("/services/{}/load", route);
  if (!shares && !shared && !loadOf) return std::nullopt;
  // The speed limits of a share are their own family.
  if (route.ends_with("/speed-limit")) return std::nullopt;
  if (auto refused = refuseWithoutBearer(request)) return refused;

  // These two branches must stay above the lock below, since their helpers lock the state
  // themselves.
  if (loadOf) return request.method == "GET" ? std::optional(shareLoad(state, (*loadOf)[0])) : std::nullopt;
  if (shared) return capacity(request, state);
  auto lock = lockState(state);
  const std::string caller = _callerOf(request, state, lock);
  if (route == "/shares/invites" && request.method == "POST") return createInvite(request, state, lock, caller);
  if (route == "/shares" && request.method == "GET") return outgoing(state, lock, caller);
  if (route == "/shares/preview" && request.method == "GET") return preview(request, state, lock);
  if (route == "/shares/claim" && request.method == "POST") return claim(request, state, lock, caller);
  if (route == "/shares/incoming" && request.method == "GET") {
    return success({{"shares", ownedBy(sharing(state, lock)["incoming"], "grantee", caller)}});
  }
  if (auto id = matchRoute("/shares/invites/{}", route); id && request.method == "DELETE") {
    // An invitation of another account gets the same 404 as an unknown one, so the answer does not
    // tell that it exists.
    json::Json* invite = findById(sharing(state, lock)["invites"], (*id)[0]);
    if (invite == nullptr || (*invite)["state"] != "pending" || !belongsTo(*invite, "owner", caller)) {
      return refusal(404, "invite_not_found", "No such invitation");
    }
    (*invite)["state"] = "revoked";
    return success(json::Json::object());
  }
  if (auto id = matchRoute("/shares/incoming/{}", route); id && request.method == "DELETE") {
    json::Json& incoming = sharing(state, lock)["incoming"];
    const json::Json* share = findById(incoming, (*id)[0]);
    // Ownership is checked before the removal, because `removeById` looks at the id alone. The
    // pointer must not be used after it.
    if (share == nullptr || !belongsTo(*share, "grantee", caller)) return refusal(404, "share_not_found", "No such share");
    removeById(incoming, (*id)[0]);
    return success(json::Json::object());
  }
  // Stands after the longer DELETE routes. The fixed names under /shares are not ids, so a DELETE
  // of /shares/preview finds no share and gives 404.
  if (auto id = matchRoute("/shares/{}", route); id && request.method == "DELETE") {
    json::Json& record = sharing(state, lock);
    const json::Json* share = findById(record["shares"], (*id)[0]);
    if (share == nullptr || !belongsTo(*share, "owner", caller)) return refusal(404, "share_not_found", "No such share");
    removeById(record["shares"], (*id)[0]);
    // The guest side ends with it.
    removeById(record["incoming"], (*id)[0]);
    return success({{"rekey_recommended", true}});
  }
  return std::nullopt;
}

// The id is read before the share is moved into the list. A given id that is not an integer is
// stored as it is, but the result is then 0.
std::int64_t SharingRoutes::addIncomingShare(ServiceApiState& state, json::Json share) {
  auto lock = lockState(state);
  json::Json& record = sharing(state, lock);
  if (!share.contains("id")) share["id"] = state.nextId(lock);
  const std::int64_t id = share["id"].is_number_integer() ? share["id"].get<std::int64_t>() : 0;
  record["incoming"].push_back(std::move(share));
  return id;
}

// An unknown id changes nothing. Only the giver's record has the time; the one in "incoming" is
// left alone.
void SharingRoutes::markShareUsed(ServiceApiState& state, std::int64_t shareId, time::WallTime at) {
  auto lock = lockState(state);
  if (json::Json* share = findById(sharing(state, lock)["shares"], std::to_string(shareId))) {
    (*share)["last_used_at"] = time::formatRfc3339(at);
  }
}

// A maximum below the present count ends no share; it only refuses new invitations. With 0 every
// otherwise valid invitation is refused.
void SharingRoutes::setMaxShares(ServiceApiState& state, int max) {
  auto lock = lockState(state);
  sharing(state, lock)["max"] = max;
}

// Id 12 gives "inv-12-" followed by 33 times "k". The dash after the number keeps tokens of
// different ids apart, and even the longest id fits within 40 characters, so nothing of it is cut
// off.
std::string SharingRoutes::inviteToken(long long inviteId) {
  std::string token = "inv-" + std::to_string(inviteId) + "-";
  token.resize(40, 'k');
  return token;
}

// Sets the state whatever it was before; an unknown token is ignored.
void SharingRoutes::expireInvite(ServiceApiState& state, const std::string& token) {
  auto lock = lockState(state);
  if (json::Json* invite = inviteByToken(sharing(state, lock), token)) (*invite)["state"] = "expired";
}

void SharingRoutes::setCapacity(ServiceApiState& state, const std::string& pricingId, json::Json capacity) {
  auto lock = lockState(state);
  sharing(state, lock)["capacity"][pricingId] = std::move(capacity);
}

// Any "id" in the given record is overwritten, so the returned id is the one that finds it.
std::int64_t SharingRoutes::addCapacityRequest(ServiceApiState& state, json::Json request) {
  auto lock = lockState(state);
  const std::int64_t id = state.nextId(lock);
  request["id"] = id;
  sharing(state, lock)["capacity_requests"].push_back(std::move(request));
  return id;
}

// `addCapacityRequest` has released its lock before this one is taken, so the two never nest. The
// progress is keyed by the id as text, the same form the path of a poll gives.
std::int64_t SharingRoutes::prepareCapacity(ServiceApiState& state, CapacityPreparation preparation) {
  const std::int64_t id = addCapacityRequest(state, std::move(preparation.waiting));
  auto lock = lockState(state);
  sharing(state, lock)["capacity_progress"][std::to_string(id)] =
      json::Json{{"polls", 0}, {"polls_until_done", preparation.pollsUntilDone}, {"done", std::move(preparation.done)}};
  return id;
}

// Uses `find` so that asking does not create an entry. The result is 0 for an unknown request as
// well as for one never polled.
int SharingRoutes::capacityPolls(ServiceApiState& state, std::int64_t id) {
  auto lock = lockState(state);
  const json::Json& progress = sharing(state, lock)["capacity_progress"];
  auto found = progress.find(std::to_string(id));
  return found == progress.end() ? 0 : found->value("polls", 0);
}

bool SharingRoutes::capacityCancelled(ServiceApiState& state, std::int64_t id) {
  auto lock = lockState(state);
  const json::Json& progress = sharing(state, lock)["capacity_progress"];
  auto found = progress.find(std::to_string(id));
  return found != progress.end() && found->value("cancelled", false);
}

// Builds the answer only and stores nothing: the id should be that of a request added before, if
// the client is to poll it.
BackendAnswer SharingRoutes::preparingRefusal(std::int64_t id) {
  BackendAnswer answer = refusal(409, "shared_capacity_preparing", "Shared seats are being prepared");
  answer.body["capacity"] = json::Json{{"available_now", 0}, {"max_available", 0}, {"can_grow", true}, {"eta_minutes", 5}};
  answer.body["capacity_request"] = json::Json{{"id", id}, {"state", "waiting"}, {"ready", false}, {"eta_minutes", 5}};
  return answer;
}

// Returns a copy made while the lock is still held, so the caller can read it freely while
// requests go on.
json::Json SharingRoutes::snapshot(ServiceApiState& state) {
  auto lock = lockState(state);
  return sharing(state, lock);
}

}  // namespace korvel::testing::backend
