#pragma once

// Showing a push message received in the background as one local notification, so that a
// tap opens it through the local notification routes: a renewal ("action"
// "service_renewal"), a change of IP ("action" "change_ip") or any other target ("action"
// "open_target", kept whole as a "push_target_v1:" payload). The notification id is
// 1000000 + the message's "notification_id" (or the service id, or 0) modulo 1000000000.
//
//   co_await renewalBackgroundMessage(message);   // the push service's background entry

#include <string>

#include "app/services/notifications/opening/push_message.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

// The routines below in turn, until one handles the message.
toolkit::async::Future<void> renewalBackgroundMessage(PushMessage message);

// Each answers whether it handled the message; one that handles it but cannot give it a
// notification id (no "notification_id" and a service id past the signed 64-bit range)
// fails and shows nothing.
toolkit::async::Future<bool> showRenewalPush(PushMessage message);
toolkit::async::Future<bool> showChangeIpPush(PushMessage message);
toolkit::async::Future<bool> showOpenTargetPush(PushMessage message);

// The payload of a renewal notification: a push target when a 12-month term is asked (so
// the term survives), else "renew:" for a gift renewal, the auto-renew form when asked,
// else "service_renewal:" and the id.
std::string renewalPushPayload(const json::Json& data, const std::string& serviceId);

}  // namespace korvel::app
