#pragma once

// The test backend's device links, shared by the login-approval and device-link routes: a
// signed-out device starts a link (a login approval for an e-mail address, or a device link
// for a QR sign-in), a signed-in device reads and decides it by its code, and the starting
// device polls it with its secret until it is approved (then it collects the tokens of a new
// session of the account), denied or expired.
//
// The records live in the module record "device_links" of the shared state:
//   {"links": [{"link_id", "code", "kind" ("login" or "device"), "secret", "client_id",
//               "device_id", "device_name", "platform", "app_version", "install", "ip",
//               "city", "country", "status", "created_at", "expires_at_ms", "interval",
//               "match_code", "match_options", "access_token", "refresh_token"}]}
// A link of kind "device" names no account until a signed-in device approves it.

#include <string>

#include "lib/json/json.h"
#include "testing/backend/core/received_request.h"
#include "testing/backend/service_api/service_api_state.h"

namespace korvel::testing::backend {

struct DeviceLinkRecords {
  static constexpr const char* kModule = "device_links";
  static constexpr long long kLoginApprovalSeconds = 120;
  static constexpr long long kDeviceLinkSeconds = 300;
  static constexpr long long kPollSeconds = 2;

  DeviceLinkRecords(ServiceApiState& state, const ServiceApiState::Lock& lock);

  // A new pending link of the kind for the request's device; its code and id are new.
  json::Json& open(const ReceivedRequest& request, const std::string& kind, const std::string& secret,
                   const std::string& deviceName, long long lifetimeSeconds);
  json::Json* byCode(const std::string& code);
  json::Json* byId(const std::string& linkId);
  // A pending link past its time becomes "expired".
  void expireIfDue(json::Json& link);
  // Looked up at every use: another module's first record may move the state's records.
  json::Json& links();

 private:
  ServiceApiState& _state;
  const ServiceApiState::Lock& _lock;
};

// The body's text member, "" when absent or not a text.
std::string bodyText(const json::Json& body, const char* key);
// Milliseconds since the epoch on the backend's clock.
long long backendNowMillis(const ServiceApiState& state);

}  // namespace korvel::testing::backend
