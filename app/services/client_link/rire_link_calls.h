#pragma once

// The outside-client link calls behind the Rire connect page: read a paid service's
// subscription link, rotate it, and remove a device that fetched it. Bearer requests (one
// token refresh and one repeat after a 401) without a body; they never throw.
//
//   GET    "<base>/services/<id>/sub-link"                   -> RireSubLink
//   POST   "<base>/services/<id>/sub-link/rotate"            -> RireSubLink (read back when
//                                                                 the answer carries none)
//   DELETE "<base>/services/<id>/sub-link/devices/<device>"  -> success on 200 or 204
//
//   DataOrFailure<RireSubLink> link = co_await getServiceRireLink(serviceId);
//   if (link.code() == kSubLinkPaidOnly) showPaywall();
//
// Failures carry the backend's code (_extractErrorCode of the body) when it has one, and
// the body's "message" or a translated text. The one expected refusal, the link of a
// service that is not paid ("sub_link_paid_only" in a 2xx answer, or in a 403), is not
// recorded and reads the translated "rire_free_paywall_title" (reading only). Ids are
// checked before any request: an empty one gives "service_id is required", one that may not
// stand in a path "service_id is invalid". A link answer whose route summary is unreadable
// (RireLinkFormatException) is a failure with the translated "unexpected_error".

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/services/client_link/rire_sub_link.h"
#include "app/services/call_results/data_or_failure.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

inline constexpr const char* kSubLinkPaidOnly = "sub_link_paid_only";
inline constexpr std::size_t kRireLinkReplyBytes = 256 * 1024;

toolkit::async::Task<DataOrFailure<RireSubLink>> getServiceRireLink(std::string serviceId);

toolkit::async::Task<DataOrFailure<RireSubLink>> rotateServiceRireLink(std::string serviceId);

toolkit::async::Task<DataOrFailure<>> removeServiceRireDevice(std::string serviceId, std::int64_t deviceId);

}  // namespace korvel::app
