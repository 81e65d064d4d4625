#pragma once

// DraxoEndpoints: the backend's Draxo GET calls of a service, made for the signed-in account
// through the API client's account request. Paths go under the current API base:
//
//   GET /services/{id}/draxo/features?device_id=   the signed feature grant
//   GET /services/{id}/draxo/revision?device_id=   the profile revision
//   GET /services/{id}/draxo/revision?scope=node[&fresh=1]   the node revision
//
//   std::optional<std::string> grant = co_await DraxoEndpoints::draxoFeatures(serviceId, deviceId);
//   DraxoRevisionReply r = co_await DraxoEndpoints::draxoRevision(serviceId, deviceId);
//   DraxoNodeRevision n = co_await DraxoEndpoints::draxoNodeRevision(serviceId, {.fresh = true});
//
// None of them fails towards its caller: every failure becomes none or a status. Status 0
// means that no usable answer arrived (network, time-out, a superseded account, or a 404
// that is not the backend's own error envelope). Features and revision carry
// "X-Korvel-Capabilities": "draxo_extra_port" and the service's port override as
// "X-Korvel-Draxo-Port"; the node revision only the bearer token. Runs on the app's event
// loop.

#include <functional>
#include <optional>
#include <string>

#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/http/headers.h"

namespace korvel::app {

// The reply of a revision call. (The profile cache's DraxoRevision is its reading of a
// revision, a type of its own.)
struct DraxoRevisionReply {
  std::optional<json::Json> data;  // the reply's "data" object
  int status = 0;
};

struct DraxoNodeRevision {
  std::optional<std::string> host;
  std::optional<std::string> node;
  int status = 0;
};

struct DraxoRevisionOptions {
  // One token refresh and repeat after a 401.
  bool retry = true;
};

struct DraxoNodeRevisionOptions {
  bool fresh = false;
  bool retry = true;
};

class DraxoEndpoints {
 public:
  static constexpr std::size_t kMaxGrantChars = 16384;
  static constexpr time::Duration kFeaturesReceiveTimeout = std::chrono::milliseconds(1200);
  static constexpr time::Duration kFeaturesBound = std::chrono::milliseconds(1500);
  static constexpr time::Duration kRevisionReceiveTimeout = std::chrono::seconds(8);
  static constexpr time::Duration kRevisionBound = std::chrono::seconds(10);

  // Where the revision's unavailable split exits go: the service id and the reply's raw
  // "split_unavailable" value (the receiver cleans it). Set by the app's wiring to the
  // split-exit notice; unset: not reported.
  static std::function<void(const std::string& serviceId, const json::Json& splitUnavailable)>&
  reportSplitUnavailable();

  // The grant envelope object as compact JSON text; none for a device id of another form
  // (nothing is sent), a reply without a "data" object, a text past kMaxGrantChars, any
  // failure, and after kFeaturesBound. No token refresh.
  static toolkit::async::Future<std::optional<std::string>> draxoFeatures(std::string serviceId,
                                                                          std::string deviceId);
  // (a copy of "data" when it is an object, the status: 200 when the answer has none);
  // (none, 400) at once for a device id of another form; see above for the failures.
  static toolkit::async::Future<DraxoRevisionReply> draxoRevision(std::string serviceId, std::string deviceId,
                                                             DraxoRevisionOptions options = {});
  // The node's host and name when "data"."scope" is "node" and they are non-empty texts.
  static toolkit::async::Future<DraxoNodeRevision> draxoNodeRevision(std::string serviceId,
                                                                     DraxoNodeRevisionOptions options = {});

  // "<current base>/services/<id percent-encoded>/draxo/<call>".
  static std::string draxoPath(const std::string& serviceId, const std::string& call);
  // The capability and port headers of the enrollment steps, features and revision.
  static toolkit::http::Headers draxoHeaders(const std::string& serviceId);
};

}  // namespace korvel::app
