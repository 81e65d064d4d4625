/*
 * Lists the shares an account receives and gives, and ends a share from either side, each as one
 * call through the helpers of share_request.h. None of the calls passes a status text, so refusals
 * use the body's "message" or the status's general text.
 */
#include "app/services/sharing/shares.h"

#include <optional>
#include <string>
#include <utility>

#include "app/services/api/frame/id_path_segment.h"
#include "app/services/sharing/share_invites.h"
#include "app/services/sharing/share_request.h"

namespace korvel::app {

namespace {

// None means the id cannot stand in a path, and both callers then return a failure without
// sending.
std::optional<std::string> shareSegment(std::int64_t shareId) { return idPathSegment(std::to_string(shareId)); }

}  // namespace

toolkit::async::Task<DataOrFailure<std::vector<IncomingShare>>> getIncomingShares() {
  ServiceCall call{.name = "incoming shares", .path = "/shares/incoming", .maxResponseBytes = kShareListReplyBytes};
  // A successful answer without a "shares" list gives an empty list, not a failure.
  toolkit::async::Task<DataOrFailure<std::vector<IncomingShare>>> sending =
      shareRequestAs<std::vector<IncomingShare>>(std::move(call), incomingSharesOf);
  co_return co_await sending;
}

toolkit::async::Task<DataOrFailure<OutgoingShares>> getOutgoingShares() {
  ServiceCall call{.name = "outgoing shares", .path = "/shares", .maxResponseBytes = kShareListReplyBytes};
  toolkit::async::Task<DataOrFailure<OutgoingShares>> sending =
      shareRequestAs<OutgoingShares>(std::move(call), OutgoingShares::fromJson);
  co_return co_await sending;
}

toolkit::async::Task<DataOrFailure<ShareRevokeResult>> revokeShare(std::int64_t shareId) {
  const std::optional<std::string> id = shareSegment(shareId);
  if (!id) co_return DataOrFailure<ShareRevokeResult>::failure(invalidIdMessage("share_id"));
  ServiceCall call{.name = "share revoke", .path = "/shares/" + *id, .method = "DELETE",
                   .maxResponseBytes = kShareRecordReplyBytes};
  // The answer matters here, as it may recommend a rekey. A success without a body reads as no
  // recommendation.
  toolkit::async::Task<DataOrFailure<ShareRevokeResult>> sending =
      shareRequestAs<ShareRevokeResult>(std::move(call), ShareRevokeResult::fromJson);
  co_return co_await sending;
}

toolkit::async::Task<DataOrFailure<>> leaveShare(std::int64_t shareId) {
  const std::optional<std::string> id = shareSegment(shareId);
  if (!id) co_return DataOrFailure<>::failure(invalidIdMessage("share_id"));
  // The path tells the two sides apart: leaveShare(7) deletes "/shares/incoming/7", while
  // revokeShare(7) deletes "/shares/7".
  ServiceCall call{.name = "share leave", .path = "/shares/incoming/" + *id, .method = "DELETE",
                   .maxResponseBytes = kShareRecordReplyBytes};
  toolkit::async::Task<DataOrFailure<>> sending = shareRequestDone(std::move(call));
  co_return co_await sending;
}

}  // namespace korvel::app
