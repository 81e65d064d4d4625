#pragma once

// The invitation calls of sharing a service, on the bearer form of MyAPI::_shareRequest
// (share_request.h): no account scope, one refresh and one repeat after a 401, never
// dropped as superseded, every failure recorded with a text for the user.
//
//   GET    /shares/preview?token=<token>   previewShareInvite  -> SharePreview
//   POST   /shares/claim {"token"}         claimShareInvite    -> ShareClaimResult
//   POST   /shares/invites                 createShareInvite   -> ShareInviteCreated
//   DELETE /shares/invites/<id>            revokeShareInvite
//
//   DataOrFailure<ShareInviteCreated> created = co_await createShareInvite(
//       {.scope = ShareScope::service, .serviceId = "42", .email = "friend@example.org"});

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/models/service_share.h"
#include "app/services/call_results/data_or_failure.h"
#include "app/services/sharing/share_results.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// The bound of an answer about one invitation or share.
inline constexpr std::size_t kShareRecordReplyBytes = 64 * 1024;

// Preview and claim refusals: claimStatusMessage.
toolkit::async::Task<DataOrFailure<SharePreview>> previewShareInvite(std::string token);
toolkit::async::Task<DataOrFailure<ShareClaimResult>> claimShareInvite(std::string token);

struct CreateShareInviteArgs {
  ShareScope scope = ShareScope::service;
  // Sent as "service_id" when not empty: a JSON number when it is made of digits, else text.
  std::optional<std::string> serviceId;
  // Sent trimmed as "email" when not blank.
  std::optional<std::string> email;
};

// Refusals: shareInviteStatusMessage.
toolkit::async::Task<DataOrFailure<ShareInviteCreated>> createShareInvite(CreateShareInviteArgs args);
toolkit::async::Task<DataOrFailure<>> revokeShareInvite(std::int64_t inviteId);

// The body of createShareInvite.
json::Json shareInviteBody(const CreateShareInviteArgs& args);

}  // namespace korvel::app
