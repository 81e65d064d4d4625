/*
 * Keeps the device links as JSON objects in one array of the shared state, under the lock its
 * caller holds. open() appends a pending link, byCode() and byId() find it again by a linear
 * search, and expireIfDue() ages it. The lookups ignore the status, so a caller runs expireIfDue()
 * before it relies on one.
 */
#include "testing/backend/service_api/account/device_link_records.h"

#include <string_view>

#include "lib/text/ascii_case.h"
#include "lib/time/rfc3339.h"

namespace korvel::testing::backend {

namespace {

// 32 characters, without I, O, 0 and 1, which are easily misread. hasCodeShape() in the link
// routes accepts the same set, so both must change together.
constexpr std::string_view kCodeCharacters = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

// Codes follow from the backend's id counter, so a run is repeatable; each id gives a
// different code.
std::string codeFor(long long id) {
  std::string code;
  // The multiplier is odd and a code can hold 32^8 = 2^40 values, so ids below 2^40 cannot
  // collide. Id 1 gives n = 2654435858, whose base-32 digits, lowest first, are 18, 16, 30, 14, 3,
  // 15, 2, 0: "US8Q-DRCA".
  unsigned long long n = static_cast<unsigned long long>(id) * 2654435761ULL + 97;
  for (int i = 0; i < 8; ++i) {
    if (i == 4) code += '-';
    code += kCodeCharacters[n % kCodeCharacters.size()];
    n /= kCodeCharacters.size();
  }
  return code;
}

}  // namespace

std::string bodyText(const json::Json& body, const char* key) {
  if (!body.is_object()) return {};
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

long long backendNowMillis(const ServiceApiState& state) { return time::toUnixMillis(state.clock().wallNow()); }

DeviceLinkRecords::DeviceLinkRecords(ServiceApiState& state, const ServiceApiState::Lock& lock)
    : _state(state), _lock(lock) {
  json::Json& record = state.module(lock, kModule);
  if (!record.contains("links")) record["links"] = json::Json::array();
}

json::Json& DeviceLinkRecords::links() { return _state.module(_lock, kModule)["links"]; }

json::Json& DeviceLinkRecords::open(const ReceivedRequest& request, const std::string& kind,
                                    const std::string& secret, const std::string& deviceName,
                                    long long lifetimeSeconds) {
  const long long id = _state.nextId(_lock);
  const long long now = backendNowMillis(_state);
  json::Json link = {
      {"link_id", "link-" + std::to_string(id)},
      {"code", codeFor(id)},
      {"kind", kind},
      {"secret", secret},
      {"client_id", ""},
      {"device_id", request.header("X-Device-ID")},
      {"device_name", deviceName},
      {"platform", text::asciiLower(request.header("X-Client-Platform"))},
      {"app_version", request.header("X-Client-Version")},
      {"install", request.header("X-Client-Install").empty() ? std::string("setup") : request.header("X-Client-Install")},
      {"ip", "198.51.100.23"},
      {"city", "Amsterdam"},
      {"country", "Netherlands"},
      {"status", "pending"},
      {"created_at", time::formatRfc3339(_state.clock().wallNow())},
      {"expires_at_ms", now + lifetimeSeconds * 1000},
      {"interval", kPollSeconds},
      {"match_code", ""},
      {"match_options", json::Json::array()},
      {"access_token", ""},
      {"refresh_token", ""},
  };
  // The returned reference points into the array, so another open() may leave it dangling.
  links().push_back(std::move(link));
  return links().back();
}

json::Json* DeviceLinkRecords::byCode(const std::string& code) {
  for (json::Json& link : links()) {
    if (link["code"] == code) return &link;
  }
  return nullptr;
}

json::Json* DeviceLinkRecords::byId(const std::string& linkId) {
  for (json::Json& link : links()) {
    if (link["link_id"] == linkId) return &link;
  }
  return nullptr;
}

void DeviceLinkRecords::expireIfDue(json::Json& link) {
  // At exactly expires_at_ms the link is still pending. An approved link does not expire here, so
  // its device can collect the tokens later.
  if (link["status"] == "pending" && backendNowMillis(_state) > link["expires_at_ms"].get<long long>()) {
    link["status"] = "expired";
  }
}

}  // namespace korvel::testing::backend
