/*
 * Builds the requests that read and set a share's speed limits and sends them through one shared
 * helper, which fixes the reply cap, the decoder and the refusal texts. Each call first turns its
 * ids into path segments; an id that cannot be one ends the call with a local failure and nothing
 * is sent. The service goes into the query and the device into the path, so one PUT function
 * serves both the guests' limit and a single device's.
 */
#include "app/services/speed_limits/share_speed_limit_calls.h"

#include "app/services/api/frame/id_path_segment.h"
#include "app/services/api/my_api.h"
#include "app/services/sharing/share_request.h"
#include "lib/json/members.h"
#include "lib/json/value_text.h"

namespace korvel::app {

namespace {

constexpr std::size_t kSpeedLimitReplyBytes = 128 * 1024;

ShareSpeedLimit speedLimitsOf(const json::Json& body) { return ShareSpeedLimit::fromJson(body); }

// The first key present wins. With neither key the code is an empty string, in which the search
// for a refusal code finds nothing.
std::string bodyCode(const json::Json& body) {
  if (const json::Json* code = json::presentMember(body, "error_code")) return json::valueText(*code);
  if (const json::Json* error = json::presentMember(body, "error")) return json::valueText(*error);
  return {};
}

// Sets the cap itself, so a value put in the call by a caller is overwritten.
toolkit::async::Task<DataOrFailure<ShareSpeedLimit>> send(ServiceCall call) {
  call.maxResponseBytes = kSpeedLimitReplyBytes;
  toolkit::async::Task<DataOrFailure<ShareSpeedLimit>> sending =
      shareRequestAs<ShareSpeedLimit>(std::move(call), speedLimitsOf, speedLimitStatusMessage);
  co_return co_await sending;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> speedLimitQuery(const std::optional<std::string>& serviceId) {
  if (!serviceId || serviceId->empty()) return {};
  return {{"service_id", *serviceId}};
}

// Only a 403 needs the body: other causes share that status, so without the matching code it falls
// through to the general text.
std::optional<std::string> speedLimitStatusMessage(int status, const json::Json& body) {
  if (status == 403 && bodyCode(body).find("speed_limit_unavailable") != std::string::npos) {
    return MyAPI::tr("speed_limit_unavailable");
  }
  if (status == 404) return MyAPI::tr("speed_limit_share_gone");
  if (status == 400) return MyAPI::tr("speed_limit_invalid");
  return std::nullopt;
}

toolkit::async::Task<DataOrFailure<ShareSpeedLimit>> getShareSpeedLimit(GetShareSpeedLimitArgs args) {
  const std::optional<std::string> share = idPathSegment(std::to_string(args.shareId));
  if (!share) co_return DataOrFailure<ShareSpeedLimit>::failure(invalidIdMessage("share_id"));
  toolkit::async::Task<DataOrFailure<ShareSpeedLimit>> sending =
      send({.name = "share speed limit", .path = "/shares/" + *share + "/speed-limit",
            .queryParameters = speedLimitQuery(args.serviceId)});
  co_return co_await sending;
}

toolkit::async::Task<DataOrFailure<ShareSpeedLimit>> putShareSpeedLimit(PutShareSpeedLimitArgs args) {
  const std::optional<std::string> share = idPathSegment(std::to_string(args.shareId));
  if (!share) co_return DataOrFailure<ShareSpeedLimit>::failure(invalidIdMessage("share_id"));
  std::string path = "/shares/" + *share;
  // Tests whether a device was given, not whether its id is non-empty: an empty id must not turn
  // into a change of the guests' limit. An empty service id, by contrast, counts as none.
  if (args.deviceId) {
    const std::optional<std::string> device = idPathSegment(*args.deviceId, IdSegment::encoded);
    if (!device) co_return DataOrFailure<ShareSpeedLimit>::failure(invalidIdMessage("device_id"));
    path += "/devices/" + *device;
  }
  toolkit::async::Task<DataOrFailure<ShareSpeedLimit>> sending =
      send({.name = "share speed limit set", .path = path + "/speed-limit", .method = "PUT",
            .data = args.limit.toJson(), .queryParameters = speedLimitQuery(args.serviceId)});
  co_return co_await sending;
}

}  // namespace korvel::app
