/*
 * Opens one inbox entry, which is an announcement, a server notification or a logged reminder.
 * openInboxEntry starts openTask, which captures the account, reports the opening and hands the
 * entry to the flow of its kind. The notification and reminder flows first mark the item read,
 * then take the first destination that fits and fall back to showing the plain text. Since the
 * page, its screen or the account can change during a wait, they are checked again before the
 * steps that depend on them, and a flow whose page or screen has gone ends quietly.
 */
#include "app/pages/announcements/open/inbox_open.h"

#include <optional>
#include <string>
#include <utility>

#include "app/pages/announcements/notices/announcement_notices.h"
#include "app/pages/announcements/notices/bell_button_label.h"
#include "app/pages/announcements/notices/bell_lookup.h"
#include "app/pages/announcements/notices/bell_notices.h"
#include "app/pages/announcements/notices/notice_offer_actions.h"
#include "app/pages/announcements/notices/notice_text.h"
#include "app/pages/announcements/sheet/notice_sheet_action.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/checkout/checkout_action.h"
#include "app/services/notifications/bell_action/bell_action.h"
#include "app/services/notifications/bell_action/bell_payloads.h"
#include "app/services/notifications/inbox/server_notifications.h"
#include "app/services/notifications/opening/offers/notice_offer.h"
#include "app/services/notifications/opening/push_open.h"
#include "app/services/notifications/opening/vpn_open_action.h"
#include "app/services/notifications/reminders/reminder_log.h"
#include "app/services/notifications/reminders/reminder_plan.h"
#include "app/services/notifications/targets/change_ip_target.h"
#include "app/services/notifications/targets/renewal_target.h"
#include "app/services/notifications/targets/vpn_target.h"
#include "app/services/pending_actions/service_renewal_action.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr const char* kBellSource = "bell";
constexpr const char* kReminderKind = "reminder";

// Waits for a step whose failure must not stop the opening (a read mark).
Task<void> settle(Future<void> step) {
  try {
    // A failed future throws at this point, so the wait itself has to stand inside the try.
    co_await step;
  } catch (...) {
    // The store keeps its local mark; the item opens all the same.
  }
}

Task<void> openNotification(NoticeScreen screen, ServerNotification n, AccountRequestScope scope, InboxOpenPage page) {
  co_await settle(ServerNotifications::markRead(n));
  // The page can close while the read mark is being sent, and a closed page must be neither
  // redrawn nor opened from.
  if (!page.shown()) co_return;
  page.redraw();

  // The trimmed copy is for recognising targets; several calls below still pass the payload as it
  // came.
  const std::string payload(text::trim(n.payload()));
  if (const std::optional<std::string> vpnId = vpn_target::vpnOpenServiceId(payload)) {
    // The account may have changed during the wait, and the service belongs to the one that was
    // current at the tap.
    if (!scope.isCurrent()) co_return;
    Future<void> enqueued = VpnOpenAction::enqueue(*vpnId, scope, page.shown);
    co_await enqueued;
    co_return;
  }
  // The category and the service id go in beside the payload, so the renewal check can use all
  // three; a missing id is an explicit null.
  const json::Json data = {{"payload", n.payload()},
                           {"category", n.category()},
                           {"service_id", n.serviceId() ? json::Json(*n.serviceId()) : json::Json(nullptr)}};
  if (const std::optional<std::string> renewal = renewal_target::renewalTargetFromData(data)) {
    renewal_target::reportGiftRenewTap({{"payload", n.payload()}}, *renewal);
    // The screen is asked for only now, because a context taken before the wait could be gone.
    ui::BuildContext* context = shownScreen(screen);
    if (context == nullptr) co_return;
    // Passing page.shown on lets the renewal flow ask for itself whether the page is still there
    // during its own waits.
    Future<void> renewing = ServiceRenewalAction::open(*context, *renewal, renewal_target::renewalWantsAutorenew(data),
                                                       {.accountScope = scope,
                                                        .at = time::toWallTime(n.createdAt()),
                                                        .body = n.body(),
                                                        .isCurrent = page.shown,
                                                        .title = n.title()});
    co_await renewing;
    co_return;
  }
  ui::BuildContext* context = shownScreen(screen);
  if (context == nullptr) co_return;
  // An offer for the key comes before the bell action, so an item that has one never reaches the
  // switch below.
  if (const std::optional<NoticeOffer> offer = noticeOfferFor(n.key(), n.serviceId())) {
    Future<void> shown = showNoticeOffer(*context, n.createdAt(), n.body(), *offer, kBellSource, n.title());
    co_await shown;
    co_return;
  }
  const std::string serviceId = n.serviceId().value_or("");
  // Each branch replaces this with the future of what it shows, so the one co_await after the
  // switch waits for whichever was opened.
  Future<void> opened = toolkit::async::makeReadyFuture();
  switch (bellActionFor(n.category(), n.key(), n.payload(), serviceId)) {
    case BellAction::changeIp:
      // The service is read from the payload, not from the notification's service id; when the
      // payload names none, an empty id is passed.
      opened = showChangeIpNotice(*context, n.createdAt(), n.body(),
                                  change_ip_target::changeIpServiceId(payload).value_or(""), n.title());
      break;
    case BellAction::agentConfirm:
      opened = showAgentConfirmNotice(*context, n.createdAt(), n.body(), n.payload(), kBellSource, n.title());
      break;
    case BellAction::support:
      opened = showSupportReplyNotice(*context, n.createdAt(), n.body(), n.title());
      break;
    case BellAction::checkout:
      // Checkout can be chosen by category or key, so the payload may be blank: "  " trims to ""
      // and is passed on as "checkout".
      opened = showNotificationWithCheckout(*context, {.time = time::toWallTime(n.createdAt()),
                                                       .body = n.body(),
                                                       .categoryName = n.category(),
                                                       .payload = payload.empty() ? std::string("checkout") : payload,
                                                       .kind = kReminderKind,
                                                       .title = n.title(),
                                                       .serviceId = n.serviceId(),
                                                       .key = n.key()});
      break;
    case BellAction::announcement: {
      // A payload without a slug skips the lookup and keeps this empty result, which leads to the
      // plain text below.
      BellLookup found;
      if (const std::optional<std::string> slug = bellAnnouncementSlug(payload)) {
        Future<BellLookup> looking = findAnnouncementForBell(*slug);
        found = co_await looking;
      }
      if (!page.shown()) co_return;
      // A failed lookup is told to the user but does not stop the opening; the item's own text
      // still appears.
      if (found.failed) page.snack("business_error_network");
      // The lookup may have taken seconds, so the context from before it must not be used again.
      context = shownScreen(screen);
      if (context == nullptr) co_return;
      // An announcement without a button is passed over, and the item's own text is shown instead.
      if (found.announcement && announcementHasButton(*found.announcement)) {
        opened = showNotificationWithAnnouncement(*context, *found.announcement, n.createdAt(), n.body(), n.title());
      } else {
        opened = showNotificationText(*context, n.body(), n.title(), {.at = n.createdAt(), .kind = kReminderKind});
      }
      break;
    }
    default:
      opened = showNotificationText(*context, n.body(), n.title(), {.at = n.createdAt(), .kind = kReminderKind});
      break;
  }
  co_await opened;
}

// Works like openNotification but without an account scope, and decides by the payload alone.
Task<void> openReminder(NoticeScreen screen, LoggedReminder r, InboxOpenPage page) {
  co_await settle(ReminderLog::markRead(r));
  if (!page.shown()) co_return;
  page.redraw();

  const time::MicroTime at = time::toMicroTime(r.firesAt);
  // A renewal comes before the checkout check, so a payload that would fit both opens the renewal.
  if (const std::optional<std::string> renewal = renewal_target::renewalServiceId(r.payload)) {
    const json::Json data = {{"payload", r.payload}};
    renewal_target::reportGiftRenewTap(data, *renewal);
    ui::BuildContext* context = shownScreen(screen);
    if (context == nullptr) co_return;
    Future<void> renewing = ServiceRenewalAction::open(*context, *renewal, renewal_target::renewalWantsAutorenew(data),
                                                       {.at = r.firesAt,
                                                        .body = r.body,
                                                        .isCurrent = page.shown,
                                                        .title = r.title});
    co_await renewing;
    co_return;
  }
  ui::BuildContext* context = shownScreen(screen);
  if (context == nullptr) co_return;
  Future<void> opened = toolkit::async::makeReadyFuture();
  // Only a payload that leads somewhere gets the checkout buttons; any other reminder is shown as
  // text.
  if (reminderPayloadIsActionable(r.payload)) {
    opened = showNotificationWithCheckout(*context, {.time = r.firesAt,
                                                     .body = r.body,
                                                     .categoryName = std::string(reminderCategoryName(r.category)),
                                                     .payload = r.payload,
                                                     .kind = kReminderKind,
                                                     .title = r.title,
                                                     .local = true});
  } else {
    opened = showNotificationText(*context, r.body, r.title, {.at = at, .kind = kReminderKind});
  }
  co_await opened;
}

Task<void> openTask(NoticeScreen screen, InboxEntry entry, InboxOpenPage page) {
  // Captured before the first wait, so it stands for the account that was current when the entry
  // was tapped.
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  // Reported before the screen is checked, so an opening counts even when nothing can be shown any
  // more.
  PushOpen::reportOpened(inboxOpenedData(entry), kInboxOpenSource);
  // The pointer leads into entry, which this coroutine's frame owns, so it stays valid during the
  // waits below.
  if (const Announcement* a = entry.asAnnouncement()) {
    ui::BuildContext* context = shownScreen(screen);
    if (context == nullptr) co_return;
    Future<void> closed = openAnnouncement(*context, *a);
    co_await closed;
  } else if (const ServerNotification* n = entry.asNotification()) {
    co_await openNotification(screen, *n, scope, std::move(page));
  } else if (const LoggedReminder* r = entry.asReminder()) {
    co_await openReminder(screen, *r, std::move(page));
  }
}

}  // namespace

// An announcement has no payload of its own, so one is made from its slug: "spring" gives
// "announcement:spring". Notifications use the same three fields that openNotification checks for
// a renewal.
json::Json inboxOpenedData(const InboxEntry& entry) {
  if (const Announcement* a = entry.asAnnouncement()) return {{"payload", "announcement:" + a->slug()}};
  if (const ServerNotification* n = entry.asNotification()) {
    return {{"payload", n->payload()},
            {"category", n->category()},
            {"service_id", n->serviceId() ? json::Json(*n->serviceId()) : json::Json(nullptr)}};
  }
  if (const LoggedReminder* r = entry.asReminder()) return {{"payload", r->payload}};
  // An entry of no known kind gives an empty object, not null, so the report still gets an object.
  return json::Json::object();
}

Future<void> openInboxEntry(ui::BuildContext& context, InboxEntry entry, InboxOpenPage page) {
  // The context is turned into a NoticeScreen before the coroutine starts, so no reference to it
  // is held across the waits; shownScreen later tells whether it is still there.
  return openTask(noticeScreenOf(context), std::move(entry), std::move(page)).future();
}

}  // namespace korvel::app
