/*
 * Turns each invitation action into one ServiceCall and hands it to shareRequestAs or
 * shareRequestDone, which send it and read the answer. Preview and claim share one set of refusal
 * texts, creation has its own, and revoking passes none. Revoking is the one call that puts an id
 * in its path, so it checks the id before it builds the call.
 */
#include "app/services/sharing/share_invites.h"

#include <limits>
#include <utility>

#include "app/services/api/frame/id_path_segment.h"
#include "app/services/sharing/share_request.h"
#include "app/services/sharing/share_status_texts.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"

namespace korvel::app {

json::Json shareInviteBody(const CreateShareInviteArgs& args) {
  json::Json body = {{"scope", std::string(shareScopeName(args.scope))}};
  if (args.serviceId && !args.serviceId->empty()) {
    const std::optional<std::uint64_t> number = text::wholeNumber(*args.serviceId);
    // The number is sent as a signed 64-bit value, so a larger one stays text: "42" goes out as
    // 42, while "9223372036854775808", one above the limit, goes out as the same string.
    if (number && *number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      body["service_id"] = static_cast<std::int64_t>(*number);
    } else {
      body["service_id"] = *args.serviceId;
    }
  }
  // A blank email leaves the key out of the body instead of sending an empty string.
  if (args.email && !text::isBlank(*args.email)) body["email"] = std::string(text::trim(*args.email));
  return body;
}

toolkit::async::Task<DataOrFailure<SharePreview>> previewShareInvite(std::string token) {
  ServiceCall call{.name = "share preview", .path = "/shares/preview", .queryParameters = {{"token", std::move(token)}},
                   .maxResponseBytes = kShareRecordReplyBytes};
  toolkit::async::Task<DataOrFailure<SharePreview>> sending =
      shareRequestAs<SharePreview>(std::move(call), SharePreview::fromJson, claimStatusMessage);
  co_return co_await sending;
}

toolkit::async::Task<DataOrFailure<ShareClaimResult>> claimShareInvite(std::string token) {
  ServiceCall call{.name = "share claim", .path = "/shares/claim", .method = "POST",
                   .data = json::Json{{"token", std::move(token)}}, .maxResponseBytes = kShareRecordReplyBytes};
  toolkit::async::Task<DataOrFailure<ShareClaimResult>> sending =
      shareRequestAs<ShareClaimResult>(std::move(call), ShareClaimResult::fromJson, claimStatusMessage);
  co_return co_await sending;
}

toolkit::async::Task<DataOrFailure<ShareInviteCreated>> createShareInvite(CreateShareInviteArgs args) {
  ServiceCall call{.name = "share invite", .path = "/shares/invites", .method = "POST", .data = shareInviteBody(args),
                   .maxResponseBytes = kShareRecordReplyBytes};
  toolkit::async::Task<DataOrFailure<ShareInviteCreated>> sending =
      shareRequestAs<ShareInviteCreated>(std::move(call), ShareInviteCreated::fromJson, shareInviteStatusMessage);
  co_return co_await sending;
}

toolkit::async::Task<DataOrFailure<>> revokeShareInvite(std::int64_t inviteId) {
  const std::optional<std::string> id = idPathSegment(std::to_string(inviteId));
  // An id that cannot stand in a path ends the call here, so no DELETE goes out on a malformed
  // path.
  if (!id) co_return DataOrFailure<>::failure(invalidIdMessage("invite_id"));
  ServiceCall call{.name = "share invite revoke", .path = "/shares/invites/" + *id, .method = "DELETE",
                   .maxResponseBytes = kShareRecordReplyBytes};
  // Without a status text, a refusal shows the body's "message" or, failing that, the general text
  // of the status.
  toolkit::async::Task<DataOrFailure<>> sending = shareRequestDone(std::move(call));
  co_return co_await sending;
}

}  // namespace korvel::app
