/*
 * Hands out, replaces and takes back speed point leases and answers the measurement feed, with its
 * data kept as JSON in the shared backend state. `answer` picks the route, then holds the state
 * lock to the end, so finding a lease and changing the list are one step. A lease given back by id
 * and token moves to a released list, from which a later reserve may still name it. The test
 * controls use the same record under the same lock, to read it or to shape later answers.
 */
#include "testing/backend/service_api/speed_check_routes.h"

#include <cstdlib>

#include "lib/crypto/hex.h"
#include "lib/crypto/random_source.h"
#include "lib/crypto/sha256.h"
#include "lib/time/http_date.h"

namespace korvel::testing::backend {

namespace {

constexpr const char* kModule = "speed_check";
constexpr long long kLeaseSeconds = 120;

// The reference points into the shared state, so it is good only while the caller's lock is held.
// `answer` keeps a reference to "leases" while `bare` calls this again; by then the keys exist and
// nothing is added.
json::Json& record(ServiceApiState& state, const ServiceApiState::Lock& lock) {
  json::Json& mine = state.module(lock, kModule);
  if (!mine.contains("leases")) mine["leases"] = json::Json::array();
  if (!mine.contains("recoveries")) mine["recoveries"] = 0;
  // Made here, with the others: a key added later could move "leases" while it is in use.
  if (!mine.contains("released")) mine["released"] = json::Json::array();
  if (!mine.contains("lease_changes")) mine["lease_changes"] = json::Json::array();
  return mine;
}

// Whole seconds, rounded down: 1000.9 s gives 1000. Expiry checks and lease ends both use it, so
// they agree.
long long nowSeconds(const ServiceApiState& state) {
  return std::chrono::floor<std::chrono::seconds>(state.clock().wallNow().time_since_epoch()).count();
}

// A bare answer with the backend clock's date.
BackendAnswer bare(ServiceApiState& state, const ServiceApiState::Lock& lock, int status, json::Json body) {
  BackendAnswer answer{status, std::move(body)};
  answer.headers.emplace_back("Date", time::formatHttpDate(state.clock().wallNow()));
  const json::Json& mine = record(state, lock);
  if (auto age = mine.find("age"); age != mine.end() && age->is_string()) {
    answer.headers.emplace_back("Age", age->get<std::string>());
  }
  return answer;
}

// False for an absent or non-text member, so once it is true the member can be read as text.
bool hex(const json::Json& body, const char* key, std::size_t digits) {
  auto it = body.find(key);
  return it != body.end() && it->is_string() && crypto::isLowerHex(it->get_ref<const std::string&>(), digits);
}

// The wire record's fields with a proof that matches them.
bool validRecord(const json::Json& body) {
  // Types are checked first, since the reads below take the members as text and integer without
  // asking again. The proof is computed afresh from the other four fields, so a changed region
  // without a new recovery_id fails.
  if (!hex(body, "device_id", 32) || !hex(body, "recovery_key", 64) || !hex(body, "recovery_id", 64)) return false;
  auto region = body.find("region");
  auto notAfter = body.find("recovery_not_after");
  if (region == body.end() || !region->is_string() || notAfter == body.end() || !notAfter->is_number_integer()) {
    return false;
  }
  return body["recovery_id"].get<std::string>() ==
         speedRecoveryProof(body["device_id"].get<std::string>(), region->get<std::string>(),
                            notAfter->get<long long>(), body["recovery_key"].get<std::string>());
}

std::string randomHex(std::size_t bytes) { return crypto::hexEncode(crypto::defaultRandomSource().bytes(bytes)); }

// The speed point a lease names unless a test or the world set one.
std::string defaultPointUrl() {
  const char* port = std::getenv("KORVEL_SPEED_POINT_PORT");
  return std::string("https://127.0.0.1:") + (port != nullptr && *port != '\0' ? port : "19443");
}

}  // namespace

std::string speedRecoveryProof(const std::string& deviceId, const std::string& region, long long notAfter,
                               const std::string& recoveryKey) {
  // The first version of the recovery request.
  const std::string text = "korvel-speed-recovery-request-v1\n" + deviceId + "\n" + region + "\n" +
                           std::to_string(notAfter) + "\n" + recoveryKey;
  // The fields are joined by newlines, with notAfter in decimal. Another order, separator or first
  // line gives other ids, and `validRecord` then refuses records made the former way.
  return crypto::sha256Hex(crypto::asBytes(text));
}

std::optional<BackendAnswer> SpeedCheckRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  const bool recoverable = request.route == "/speed-check/recoverable-lease-v1";
  const bool lease = request.route == "/speed-check/lease";
  const bool measurements = request.route == "/measurement-requests";
  if (!recoverable && !lease && !measurements) return std::nullopt;
  auto lock = lockState(state);
  json::Json& mine = record(state, lock);
  json::Json& leases = mine["leases"];

  if (measurements) {
    if (request.method != "GET") return bare(state, lock, 405, {{"error", "method_not_allowed"}});
    if (refuseWithoutBearer(request)) return bare(state, lock, 401, {{"error", "unauthorized"}});
    json::Json requests = mine.contains("measurement_requests") ? mine["measurement_requests"] : json::Json::array();
    return bare(state, lock, 200, {{"requests", std::move(requests)}});
  }

  // Both lease routes need a JSON object, DELETE included, and the body is judged before the
  // method.
  const std::optional<json::Json> body = requestObject(request);
  if (!body) return bare(state, lock, 400, {{"error", "invalid_request"}});

  if (lease) {
    if (request.method != "DELETE") return bare(state, lock, 405, {{"error", "method_not_allowed"}});
    for (auto it = leases.begin(); it != leases.end(); ++it) {
      if ((*it)["id"] == body->value("id", json::Json()) && (*it)["token"] == body->value("token", json::Json())) {
        // Remembered: an alternative point may name it as the lease it replaces.
        mine["released"].push_back({{"id", (*it)["id"]}, {"token", (*it)["token"]}, {"device_id", (*it)["device_id"]}});
        // Erasing ends the use of the iterator, so the loop is left at once and the entry is
        // copied beforehand.
        leases.erase(it);
        return bare(state, lock, 200, {{"released", true}});
      }
    }
    return bare(state, lock, 404, {{"released", false}, {"error", "lease_not_found"}});
  }

  if (!validRecord(*body)) return bare(state, lock, 400, {{"error", "invalid_recovery"}});
  const json::Json device = (*body)["device_id"];
  const json::Json recoveryId = (*body)["recovery_id"];

  // Comes before the expiry check, so a record past its recovery_not_after can still release.
  if (request.method == "DELETE") {
    for (auto it = leases.begin(); it != leases.end();) {
      // `erase` returns the entry after the removed one; stepping on as well would skip it.
      it = (*it)["recovery_id"] == recoveryId && (*it)["device_id"] == device ? leases.erase(it) : it + 1;
    }
    // Counted even when no lease matched, as the answer is the same.
    mine["recoveries"] = mine["recoveries"].get<int>() + 1;
    return bare(state, lock, 200, {{"released", true}});
  }
  if (request.method != "POST") return bare(state, lock, 405, {{"error", "method_not_allowed"}});
  // The end itself counts as expired: at second 1000 a record with 1000 is refused and one with
  // 1001 passes.
  if ((*body)["recovery_not_after"].get<long long>() <= nowSeconds(state)) {
    return bare(state, lock, 400, {{"error", "recovery_expired"}});
  }
  if (body->contains("id") || body->contains("token")) {
    bool replaced = false;
    for (auto it = leases.begin(); it != leases.end(); ++it) {
      if ((*it)["id"] == (*body)["id"] && (*it)["token"] == (*body)["token"] && (*it)["device_id"] == device) {
        leases.erase(it);
        replaced = true;
        break;
      }
    }
    // A match does not remove the entry from the released list, so a lease given back can be named
    // again.
    if (!replaced) {
      for (const json::Json& gone : mine["released"]) {
        replaced = replaced || (gone["id"] == (*body)["id"] && gone["token"] == (*body)["token"] && gone["device_id"] == device);
      }
    }
    if (!replaced) return bare(state, lock, 403, {{"error", "lease_not_held"}});
  }
  // Runs after the replacement has taken the named lease out, so that one no longer makes the
  // device busy.
  for (const json::Json& held : leases) {
    if (held["device_id"] == device) return bare(state, lock, 409, {{"error", "busy"}});
  }
  const json::Json point = mine.value("point", json::Json::object());
  json::Json made{{"recovery_supported", true},
                  {"id", randomHex(16)},
                  {"token", randomHex(32)},
                  {"url", point.value("url", defaultPointUrl())},
                  {"max_bytes", 67108864},
                  {"expires", nowSeconds(state) + kLeaseSeconds},
                  {"certificate_pem", point.value("certificate_pem", std::string("-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n"))}};
  // Refused requests have returned by now, so a queued change is used up only by a lease that is
  // issued.
  if (!mine["lease_changes"].empty()) {
    const json::Json change = mine["lease_changes"][0];
    mine["lease_changes"].erase(mine["lease_changes"].begin());
    for (const auto& [key, value] : change.items()) {
      if (key == "expires_in") {
        // Counted from now in place of the usual 120 s: at second 1000 a value of 30 gives 1030.
        made["expires"] = nowSeconds(state) + value.get<long long>();
      } else {
        made[key] = value;
      }
    }
  }
  // Copied after the changes, so a changed id or token is the one a release must send. Device,
  // recovery id and region are set last and in this copy alone, so a change cannot alter what is
  // stored for them.
  json::Json held = made;
  held["device_id"] = device;
  held["recovery_id"] = recoveryId;
  held["region"] = (*body)["region"];
  leases.push_back(std::move(held));
  return bare(state, lock, 200, std::move(made));
}

json::Json SpeedCheckRoutes::heldLeases(ServiceApiState& state) {
  auto lock = lockState(state);
  return record(state, lock)["leases"];
}

int SpeedCheckRoutes::recoveries(ServiceApiState& state) {
  auto lock = lockState(state);
  return record(state, lock)["recoveries"].get<int>();
}

void SpeedCheckRoutes::setAge(ServiceApiState& state, std::optional<std::string> age) {
  auto lock = lockState(state);
  json::Json& mine = record(state, lock);
  if (age) {
    mine["age"] = *age;
  } else {
    mine.erase("age");
  }
}

// Leases already issued keep the url and certificate they were made with.
void SpeedCheckRoutes::setSpeedPoint(ServiceApiState& state, std::string url, std::string certificatePem) {
  auto lock = lockState(state);
  record(state, lock)["point"] = {{"url", std::move(url)}, {"certificate_pem", std::move(certificatePem)}};
}

void SpeedCheckRoutes::queueLeaseChanges(ServiceApiState& state, std::vector<json::Json> changes) {
  auto lock = lockState(state);
  json::Json& mine = record(state, lock);
  // Added behind changes still waiting, so several calls form one queue.
  for (json::Json& change : changes) mine["lease_changes"].push_back(std::move(change));
}

void SpeedCheckRoutes::setMeasurementRequests(ServiceApiState& state, json::Json requests) {
  auto lock = lockState(state);
  record(state, lock)["measurement_requests"] = std::move(requests);
}

}  // namespace korvel::testing::backend
