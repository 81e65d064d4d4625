#pragma once

// Ending a share from the sharing page, after the user confirmed it: the owner revokes a
// share given, the guest leaves a share received. Both run the page's busy cycle on its
// SharingOverview: the card's id is busy and the notes are cleared, the call is made, the
// card is freed; then on success the user action, the success note and a reload without the
// spinner (the note stays), on failure the error note and no reload. Results that arrive
// after the page closed are dropped.
//
//   std::optional<ShareRevokeResult> r = co_await revokeGivenShare(overview, share);
//   if (r && r->rekeyRecommended) ... the re-key note ...

#include <memory>
#include <optional>

#include "app/models/service_share.h"
#include "app/pages/share/state/sharing_overview.h"
#include "app/services/sharing/share_results.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

// "share_revoked" with share_id, scope and service_id; the note "sharing_revoked_message".
// The revoke result once the list has reloaded; none on failure or when the page closed.
toolkit::async::Future<std::optional<ShareRevokeResult>> revokeGivenShare(std::shared_ptr<SharingOverview> overview,
                                                                          OutgoingShare share);

// "share_left" with share_id and scope; the note "sharing_left_message". True once the list
// has reloaded after a successful leave.
toolkit::async::Future<bool> leaveReceivedShare(std::shared_ptr<SharingOverview> overview, IncomingShare share);

}  // namespace korvel::app
