/*
 * Turns a background push message into at most one local notification, whose payload says what a
 * tap opens. background() offers the message to three routines in turn; each checks the "action"
 * text, builds its title, body and payload, and hands them to show(). The action texts differ, so
 * two routines cannot both take one message. A failure in show() passes up and ends the chain.
 */
#include "app/services/notifications/opening/push_display.h"

#include <stdexcept>
#include <utility>

#include "app/services/notifications/notifier/local_notifier.h"
#include "app/services/notifications/opening/push_open.h"
#include "app/services/notifications/targets/change_ip_target.h"
#include "app/services/notifications/targets/push_data.h"
#include "app/services/notifications/targets/push_notification_id.h"
#include "app/services/notifications/targets/push_target.h"
#include "app/services/notifications/targets/renewal_target.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

// An empty title counts as missing and gives the default; a title of spaces is kept, since nothing
// is trimmed here.
std::string orDefaultTitle(const std::optional<std::string>& title) {
  return title && !title->empty() ? *title : std::string(PushOpen::kDefaultTitle);
}

// A background message's notification: its taps are routed by the app's own handler once
// the app runs; here the notifier needs one only to be initialised.
Task<void> show(json::Json data, std::string title, std::string body, std::string payload,
                std::string fallbackId) {
  // The id is settled before the notifier is touched, so a message without one fails with nothing
  // initialised. By the header's rule a fallback of "42" gives 1000042.
  const std::optional<int> id = pushNotificationId(data, fallbackId);
  if (!id) throw std::invalid_argument("the push message has no notification id");
  Future<void> initialising = LocalNotifier::init([](std::string, std::optional<int>) {},
                                                  [] { return toolkit::async::makeReadyFuture(true); });
  co_await initialising;
  Future<void> shown = LocalNotifier::showNow(std::move(body), std::move(title), *id, std::move(payload),
                                              pushDataText(data, "language"));
  co_await shown;
}

// The notification part is ignored here. The data reference points into the message held by this
// coroutine, so it stays valid across the wait.
Task<bool> renewal(PushMessage message) {
  const json::Json& data = message.data;
  const std::optional<std::string> id = renewal_target::renewalTargetFromData(data);
  if (!id || pushDataText(data, "action") != "service_renewal") co_return false;
  Task<void> shown = show(data, orDefaultTitle(pushDataText(data, "title")), pushDataTextOrEmpty(data, "body"),
                          renewalPushPayload(data, *id), *id);
  co_await shown;
  co_return true;
}

Task<bool> changeIp(PushMessage message) {
  const json::Json& data = message.data;
  if (pushDataText(data, "action") != "change_ip") co_return false;
  const std::optional<std::string> id = change_ip_target::changeIpTargetFromData(data);
  // The chain goes on after this false, but openTarget asks for another action, so nothing is
  // shown.
  if (!id) co_return false;
  Task<void> shown = show(data, orDefaultTitle(pushDataText(data, "title")), pushDataTextOrEmpty(data, "body"),
                          change_ip_target::changeIpPayload(*id), *id);
  co_await shown;
  co_return true;
}

Task<bool> openTarget(PushMessage message) {
  const json::Json& data = message.data;
  if (pushDataText(data, "action") != "open_target") co_return false;
  const std::string title = message.notification && !message.notification->title.empty()
                                ? message.notification->title
                                : orDefaultTitle(pushDataText(data, "title"));
  const std::string body = message.notification && !message.notification->body.empty()
                               ? message.notification->body
                               : pushDataTextOrEmpty(data, "body");
  // With "0" as the fallback, messages of this kind without a "notification_id" share the id
  // 1000000.
  Task<void> shown = show(data, title, body, pushTargetPayload(data, title, body), "0");
  co_await shown;
  co_return true;
}

Task<void> background(PushMessage message) {
  // The first two calls copy the message because a later routine may still need it; the last can
  // move it.
  Future<bool> renewing = showRenewalPush(message);
  if (co_await renewing) co_return;
  Future<bool> changing = showChangeIpPush(message);
  if (co_await changing) co_return;
  Future<bool> opening = showOpenTargetPush(std::move(message));
  co_await opening;
}

}  // namespace

Future<void> renewalBackgroundMessage(PushMessage message) { return background(std::move(message)); }
Future<bool> showRenewalPush(PushMessage message) { return renewal(std::move(message)); }
Future<bool> showChangeIpPush(PushMessage message) { return changeIp(std::move(message)); }
Future<bool> showOpenTargetPush(PushMessage message) { return openTarget(std::move(message)); }

std::string renewalPushPayload(const json::Json& data, const std::string& serviceId) {
  if (renewal_target::preferredRenewalTerm(data)) {
    return pushTargetPayload(data, orDefaultTitle(pushDataText(data, "title")), pushDataTextOrEmpty(data, "body"));
  }
  // The order decides mixed cases: for service "42", a gift that also asks for auto-renew gets
  // "renew:42".
  if (renewal_target::isGiftRenewal(data)) return std::string(renewal_target::kRenewPrefix) + serviceId;
  if (renewal_target::renewalWantsAutorenew(data)) return renewal_target::renewalAutorenewPayload(serviceId);
  return renewal_target::renewalPayload(serviceId);
}

}  // namespace korvel::app
