/*
 * Opens what a push message, or the tap on a local notification made from one, points to. open()
 * runs openMessage() under a guard, which tries the target kinds in a fixed order. A sign-in, VPN,
 * change of IP or renewal target is handed on without needing a screen; the rest ends in a page or
 * in showNotice() on the current screen. Windows, screens and stores are reached through one
 * process-wide table, so setPages() has to come first or those steps are skipped. Refreshes and
 * read marks mostly run detached, beside the opening.
 */
#include "app/services/notifications/opening/push_open.h"

#include <exception>
#include <utility>

#include "app/services/account/device_links.h"
#include "app/services/account/login_approval_pending.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/checkout/checkout_action.h"
#include "app/services/notifications/opening/vpn_open_action.h"
#include "app/services/notifications/targets/change_ip_target.h"
#include "app/services/notifications/targets/push_data.h"
#include "app/services/notifications/targets/push_target.h"
#include "app/services/notifications/targets/renewal_target.h"
#include "app/services/notifications/targets/text_targets.h"
#include "app/services/notifications/targets/vpn_target.h"
#include "app/services/pending_actions/change_ip_action.h"
#include "app/services/pending_actions/service_renewal_action.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "lib/log/log.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;
using Context = toolkit::ui::BuildContext;

namespace {

constexpr const char* kLogTag = "PushOpen";

// One table for the whole process, empty until setPages() fills it. Callers get a reference to it,
// so they see a later replacement.
PushOpenPages& pagesSlot() {
  static PushOpenPages pages;
  return pages;
}

// Starts an operation nobody waits for; its failure is only logged.
void detach(Future<void> started, const char* what) {
  // The callback keeps only the pointer, so the text must outlive the operation; the callers pass
  // string literals.
  started.onComplete([what](const Future<void>& done) {
    if (done.hasError()) log::warning(kLogTag, std::string(what) + " failed");
  });
}

// Null means either no entry or no screen. Ask again after a wait instead of keeping the pointer,
// because the screen may have gone.
Context* currentScreen() {
  const PushOpenPages& pages = pagesSlot();
  return pages.currentScreen ? pages.currentScreen() : nullptr;
}

Task<void> bringWindowForward() {
  const PushOpenPages& pages = pagesSlot();
  // Without a ready tray the window stays as it is and the opening carries on.
  if (!pages.trayReady || !pages.showWindow || !pages.trayReady()) co_return;
  Future<void> showing = pages.showWindow();
  co_await showing;
}

void refreshServerNotifications() {
  const PushOpenPages& pages = pagesSlot();
  if (pages.refreshServerNotifications) detach(pages.refreshServerNotifications(), "the server notification refresh");
}

// After a forced refresh, the server notification behind the message is marked read.
Task<void> refreshThenMarkRead(std::optional<std::string> notificationId) {
  // The refresh has to finish first so that the mark applies to the refreshed list. If it fails,
  // the exception skips the mark and reaches detach(), which logs it. Without an id this is only a
  // refresh.
  if (pagesSlot().refreshServerNotifications) {
    Future<void> refreshing = pagesSlot().refreshServerNotifications();
    co_await refreshing;
  }
  if (notificationId && pagesSlot().markServerNotificationRead) {
    Future<void> marking = pagesSlot().markServerNotificationRead(*notificationId);
    co_await marking;
  }
}

Task<void> refreshThenMarkReadByText(std::string title, std::string body) {
  if (pagesSlot().refreshServerNotifications) {
    Future<void> refreshing = pagesSlot().refreshServerNotifications();
    co_await refreshing;
  }
  // A message shown as a notice is matched by its text, not by an id; the badge comes last so that
  // it follows the mark.
  if (pagesSlot().markServerNotificationReadByText) {
    Future<void> marking = pagesSlot().markServerNotificationReadByText(title, body);
    co_await marking;
  }
  if (pagesSlot().assertAppBadge) {
    Future<void> badge = pagesSlot().assertAppBadge();
    co_await badge;
  }
}

// Missing text and text of spaces alone both come out empty, so callers need one test.
std::string trimmedOr(const std::optional<std::string>& text) {
  return text ? std::string(text::trim(*text)) : std::string();
}

// Steps 6.3 to 6.5: the message's text as one notice on the current screen.
Task<void> showNotice(PushMessage message, std::string payload, bool hadAnnouncementSlug) {
  const json::Json& data = message.data;
  // Title and body are chosen separately, each from the notification part unless it is blank
  // there. A part titled "  " with the data title " Sale " gives "Sale".
  const std::string title = message.notification && !text::trim(message.notification->title).empty()
                                ? std::string(text::trim(message.notification->title))
                                : trimmedOr(pushDataText(data, "title"));
  const std::string body = message.notification && !text::trim(message.notification->body).empty()
                               ? std::string(text::trim(message.notification->body))
                               : trimmedOr(pushDataText(data, "body"));
  if (title.empty() && body.empty()) co_return;
  // This starts before the screen is looked up, so the message is marked read even if no screen is
  // left to show it.
  detach(refreshThenMarkReadByText(title, body), "marking the push notice read");

  Context* screen = currentScreen();
  if (screen == nullptr) co_return;
  const PushOpenPages& pages = pagesSlot();
  const PushNotice notice{.title = title.empty() ? std::string(PushOpen::kDefaultTitle) : title,
                          .body = body,
                          .source = "push",
                          .time = message.sentTime};
  const std::optional<std::string> templateKey =
      pushDataText(data, "template") ? pushDataText(data, "template") : pushDataText(data, "key");
  // The first kind that fits decides: confirmation, offer, checkout, then plain text. A
  // confirmation or offer whose page entry is empty ends here and does not fall back to plain
  // text.
  if (pages.isAgentConfirm && pages.isAgentConfirm(payload)) {
    if (!pages.showAgentConfirm) co_return;
    Future<void> shown = pages.showAgentConfirm(*screen, notice, payload);
    co_await shown;
    co_return;
  }
  if (std::optional<NoticeOffer> offer = noticeOfferFor(templateKey, pushDataText(data, "service_id"))) {
    if (!pages.showNoticeOffer) co_return;
    Future<void> shown = pages.showNoticeOffer(*screen, notice, std::move(*offer));
    co_await shown;
    co_return;
  }
  if (PushOpen::isCheckout(data)) {
    Future<void> shown = showNotificationWithCheckout(*screen, {.time = notice.time,
                                                                .body = notice.body,
                                                                .categoryName = pushDataTextOrEmpty(data, "category"),
                                                                .payload = payload,
                                                                .kind = "push",
                                                                .title = notice.title,
                                                                .local = false,
                                                                .serviceId = pushDataText(data, "service_id"),
                                                                .invoiceId = pushDataText(data, "invoice_id"),
                                                                .key = templateKey});
    co_await shown;
    co_return;
  }
  if (!pages.showText) co_return;
  Future<void> shown = pages.showText(*screen, notice, hadAnnouncementSlug ? "news" : "reminder");
  co_await shown;
}

Task<void> openMessage(PushMessage message) {
  const json::Json& data = message.data;
  const std::string payload = pushDataTrimmedPayload(data);

  // 1. A sign-in to approve on another device.
  if (std::optional<std::string> code = PushOpen::loginApprovalCode(data)) {
    Task<void> forward = bringWindowForward();
    co_await forward;
    AppActionEvents::send(PushOpen::kLoginApprovalEvent);
    LoginApprovalPending::markOffered(*code);
    Future<void> pending = DeviceLinks::instance().setPendingCode(*code);
    co_await pending;
    co_return;
  }

  // 2. The window forward; for a VPN target the account is taken first.
  const std::optional<std::string> vpnId = vpn_target::vpnOpenServiceId(pushDataTextOrEmpty(data, "payload"));
  // The scope is taken before the wait for the window. If the account changes during that wait,
  // the check below ends the opening, so the VPN target is not queued for another account.
  std::optional<AccountRequestScope> scope;
  if (vpnId) scope = captureAccountRequestScope(MyApiAccountClient::instance());
  Task<void> forward = bringWindowForward();
  co_await forward;

  // 3. VPN open.
  if (vpnId) {
    if (!scope->isCurrentNativeSession()) co_return;
    refreshServerNotifications();
    Future<void> enqueued = VpnOpenAction::enqueue(*vpnId, *scope);
    co_await enqueued;
    co_return;
  }
  // 4. Change of IP.
  if (std::optional<std::string> id = change_ip_target::changeIpTargetFromData(data)) {
    refreshServerNotifications();
    Future<void> enqueued = ChangeIpAction::enqueue(*id);
    co_await enqueued;
    co_return;
  }
  // 5. Renewal.
  if (std::optional<std::string> id = renewal_target::renewalTargetFromData(data)) {
    renewal_target::reportGiftRenewTap(data, *id);
    // Detached, so a slow or failed refresh neither delays nor stops the renewal.
    detach(refreshThenMarkRead(pushDataText(data, "notification_id")), "marking the renewal notification read");
    Future<void> enqueued = ServiceRenewalAction::enqueue(*id, renewal_target::renewalWantsAutorenew(data),
                                                          {.preferredTermMonths = renewal_target::preferredRenewalTerm(data)});
    co_await enqueued;
    co_return;
  }

  // 6. Everything else is shown on the current screen.
  if (currentScreen() == nullptr) co_return;
  if (text_targets::supportTicket(payload)) {
    refreshServerNotifications();
    Context* screen = currentScreen();
    if (screen == nullptr || !pagesSlot().openSupport) co_return;
    Future<void> closed = pagesSlot().openSupport(*screen);
    co_await closed;
    co_return;
  }
  const std::optional<std::string> slug = PushOpen::announcementSlug(data);
  if (slug && pagesSlot().openAnnouncementBySlug) {
    Future<bool> opening = pagesSlot().openAnnouncementBySlug(*slug);
    // False means the announcement was not opened; the message's own text is then shown as "news".
    if (co_await opening) co_return;
  }
  // The message is moved away here, so data must not be read afterwards; the payload and the slug
  // were taken out earlier.
  Task<void> showing = showNotice(std::move(message), payload, slug.has_value());
  co_await showing;
}

// A failure of what the opening started ends that opening; it is not the caller's.
Task<void> openGuarded(PushMessage message) {
  // The wait must stay inside the try block, since a coroutine's failure surfaces when it is
  // awaited. Detached work is not covered here; detach() logs that itself.
  try {
    Task<void> opening = openMessage(std::move(message));
    co_await opening;
  } catch (const std::exception& error) {
    log::warning(kLogTag, std::string("opening the push message failed: ") + error.what());
  }
}

// The event is sent before the opening, so it is recorded even when the opening fails. The
// target's title and body travel as the notification part, which showNotice() prefers to the data
// map.
Task<void> openLocal(PushTarget target) {
  PushOpen::reportOpened(target.data, "local");
  Future<void> opening = PushOpen::open(
      PushMessage{.data = target.data, .notification = PushNotificationPart{target.title, target.body}, .sentTime = {}});
  co_await opening;
}

}  // namespace

Future<void> PushOpen::open(PushMessage message) {
  // With an empty object no target is found, but the notification part can still be shown as a
  // notice.
  if (!message.data.is_object()) message.data = json::Json::object();
  return openGuarded(std::move(message));
}

Future<void> PushOpen::openLocalTarget(const std::string& payload) {
  std::optional<PushTarget> target = parsePushTarget(payload);
  // Text that does not parse sends no event either.
  if (!target) return toolkit::async::makeReadyFuture();
  return openLocal(std::move(*target));
}

void PushOpen::reportOpened(const json::Json& data, const std::string& source) {
  AppActionEvents::send(kOpenedEvent, {{"kind", openedKind(data)}, {"source", source}});
}

// The first four kinds are tested in the order openMessage() uses. The result describes the
// payload, not what was opened in the end. Only fixed words are returned: "checkout" stays
// "checkout", while "checkout:5" becomes "other" although isCheckout() accepts it.
std::string PushOpen::openedKind(const json::Json& data) {
  const std::string payload = pushDataTrimmedPayload(data);
  if (loginApprovalCode(data)) return "login_approval";
  if (vpn_target::vpnOpenServiceId(pushDataTextOrEmpty(data, "payload"))) return "vpn";
  if (change_ip_target::changeIpTargetFromData(data)) return "change_ip";
  if (renewal_target::renewalTargetFromData(data)) return "renewal";
  const PushOpenPages& pages = pagesSlot();
  if (pages.isAgentConfirm && pages.isAgentConfirm(payload)) return "agent_confirm";
  if (payload.starts_with(text_targets::kAnnouncementPrefix)) return "announcement";
  if (text_targets::supportTicket(payload)) return "support";
  if (payload == "catalog" || payload == "checkout" || payload == "home") return payload;
  return payload.empty() ? "text" : "other";
}

bool PushOpen::isCheckout(const json::Json& data) {
  return text_targets::isCheckoutPayload(pushDataTrimmedPayload(data));
}

std::optional<std::string> PushOpen::announcementSlug(const json::Json& data) {
  return text_targets::announcementSlug(pushDataTextOrEmpty(data, "payload"));
}

std::optional<std::string> PushOpen::loginApprovalCode(const json::Json& data) {
  const std::string payload = pushDataTrimmedPayload(data);
  // Trimming comes first, so leading spaces cannot hide the prefix. When the rest holds no code,
  // the result is empty and openMessage() tries the next kinds.
  if (!payload.starts_with(text_targets::kLoginApprovalPrefix)) return std::nullopt;
  return DeviceLinks::codeFromText(std::string_view(payload).substr(text_targets::kLoginApprovalPrefix.size()));
}

// Replaces the whole table: an entry left out becomes empty, and setPages({}) clears them all. An
// opening under way uses the new entries from its next lookup.
void PushOpen::setPages(PushOpenPages pages) { pagesSlot() = std::move(pages); }
const PushOpenPages& PushOpen::pages() { return pagesSlot(); }

}  // namespace korvel::app
