#pragma once

// The calls on shares themselves, on the bearer form of MyAPI::_shareRequest
// (share_request.h): what the account receives and gives, and ending a share from either
// side.
//
//   GET    /shares/incoming          getIncomingShares   -> the "shares" list
//   GET    /shares                   getOutgoingShares   -> OutgoingShares
//   DELETE /shares/<id>              revokeShare         -> ShareRevokeResult (the owner)
//   DELETE /shares/incoming/<id>     leaveShare          (the guest)
//
//   DataOrFailure<std::vector<IncomingShare>> incoming = co_await getIncomingShares();

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/models/service_share.h"
#include "app/services/call_results/data_or_failure.h"
#include "app/services/sharing/share_results.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// The bound of a list of shares.
inline constexpr std::size_t kShareListReplyBytes = 256 * 1024;

toolkit::async::Task<DataOrFailure<std::vector<IncomingShare>>> getIncomingShares();
toolkit::async::Task<DataOrFailure<OutgoingShares>> getOutgoingShares();
toolkit::async::Task<DataOrFailure<ShareRevokeResult>> revokeShare(std::int64_t shareId);
toolkit::async::Task<DataOrFailure<>> leaveShare(std::int64_t shareId);

}  // namespace korvel::app
