/*
 * Decides which button a notification's text is shown with, and what that button opens. A plans,
 * free or trial target with a purchase entry is settled first; otherwise the pending order is
 * looked up by invoice or service id, and failing that by the general checkout resolver. Every
 * wait can outlast the screen, so the screen is looked up again after each lookup and the work
 * ends quietly when it is gone. A tap reports its event first and then opens its page over
 * whatever screen is there at that moment.
 */
#include "app/pages/checkout_actions/notification_with_checkout.h"

#include <utility>

#include "app/pages/announcements/notices/notice_text.h"
#include "app/pages/announcements/sheet/notice_sheet_action.h"
#include "app/pages/checkout_actions/pending_order_openers.h"
#include "app/pages/checkout_actions/pending_order_target.h"
#include "app/services/api/my_api.h"
#include "app/services/checkout/purchase_entry.h"
#include "app/services/checkout/window/gateway_checkout_access.h"
#include "app/services/notifications/checkout/pending_checkout_resolver.h"
#include "app/services/notifications/reminders/reminder_plan.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "lib/text/trim.h"
#include "lib/time/micro_time.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/l10n/message_args.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;
namespace l10n = toolkit::l10n;

namespace {

// These strings go into the tapped event, not onto the screen. The last return serves a value
// outside the listed kinds.
std::string_view kindName(NoticeTargetKind kind) {
  switch (kind) {
    case NoticeTargetKind::order:
      return "order";
    case NoticeTargetKind::plans:
      return "plans";
    case NoticeTargetKind::free:
      return "free";
    case NoticeTargetKind::trial:
      return "trial";
  }
  return "order";
}

// The translated text is a pattern, and the price fills its first positional placeholder.
std::string priceLabel(const std::string& price) {
  return l10n::formatMessage(MyAPI::tr("pending_order_button_price"), l10n::Args::positional({price}));
}

// The root screen while it is there (the sheet has closed by the time an action runs),
// else the screen the sheet was shown over while it still is.
ui::BuildContext* actionScreen(const NoticeScreen& screen) {
  // The result is null when both screens are gone, so every action has to check it before opening
  // anything.
  if (ui::BuildContext* root = noticeRootScreen()) return root;
  return shownScreen(screen);
}

// The parts of a notification that are shown, plus source, which is the notification's own kind
// and goes just into the tapped events.
struct Notice {
  std::optional<time::MicroTime> at;
  std::string body;
  std::string title;
  std::string source;
};

// Shows the text with one action. Callers with nothing to open pass {} for both label and action.
// The kind is "reminder" for every notice here; the real one travels in source.
async::Future<void> show(ui::BuildContext& context, const Notice& notice, std::string label,
                         std::function<async::Future<void>(NoticeScreen)> action) {
  return showNotificationText(context, notice.body, notice.title,
                              {.actionLabel = std::move(label), .at = notice.at, .kind = "reminder", .onAction = std::move(action)});
}

// Takes both arguments by value, because the coroutine goes on after its caller has returned and
// references could be dead by then.
async::Task<void> present(NoticeScreen screen, CheckoutNotification n) {
  const Notice notice{n.time ? std::optional<time::MicroTime>(time::toMicroTime(*n.time)) : std::nullopt, n.body, n.title,
                      n.kind};
  // An empty payload counts as "checkout", so a notification that names no target is still given
  // one.
  const NoticeTarget target = noticeTargetFor({.kind = n.categoryName,
                                               .invoiceId = n.invoiceId,
                                               .key = n.key,
                                               .local = n.local,
                                               .target = n.payload.empty() ? std::string("checkout") : n.payload,
                                               .serviceId = n.serviceId,
                                               .title = n.title});
  // A plans, free or trial target that has no entry is not dropped: it falls through to the order
  // lookup below.
  if (target.kind != NoticeTargetKind::order && target.entry) {
    ui::BuildContext* at = shownScreen(screen);
    if (at == nullptr) co_return;
    const PurchaseEntry entry = *target.entry;
    json::Json tapped{{"kind", std::string(kindName(target.kind))}, {"source", notice.source}};
    // A key of nothing but spaces trims to empty and is then left out of the event instead of
    // being sent blank.
    const std::string key = n.key ? std::string(text::trim(*n.key)) : std::string();
    if (!key.empty()) tapped["template"] = key;
    async::Future<void> shown =
        show(*at, notice, noticeActionLabel(target.kind), [entry, tapped](NoticeScreen sheet) -> async::Future<void> {
          // Sent before the screen is looked up, so the tap is counted even when there is no
          // screen left to open on.
          AppActionEvents::send(kNoticeActionTappedEvent, tapped);
          ui::BuildContext* where = actionScreen(sheet);
          if (where == nullptr) return async::makeReadyFuture();
          return openPurchaseEntry(*where, entry, "notice");
        });
    co_await shown;
    co_return;
  }

  // Trimmed, so an absent id and a blank one are treated alike, as an empty string.
  const std::string invoiceId(n.invoiceId ? text::trim(*n.invoiceId) : std::string_view());
  const std::string serviceId(n.serviceId ? text::trim(*n.serviceId) : std::string_view());
  if (!invoiceId.empty() || !serviceId.empty()) {
    // The invoice id wins when both are present; the service id is used just when the invoice id
    // is empty.
    async::Task<PendingOrderTarget> looking = !invoiceId.empty() ? pendingOrderForInvoice(invoiceId, MyAPI::languageCode())
                                                                 : pendingOrderForService(serviceId, MyAPI::languageCode());
    const PendingOrderTarget found = co_await looking;
    if (shownScreen(screen) == nullptr) co_return;
    // A successful read is final: with no order found, the notice appears without a button. A
    // failed read says nothing about the order, so it goes on to the resolver below.
    if (found.readOk) {
      if (!found.order) {
        async::Future<void> shown = show(*shownScreen(screen), notice, {}, {});
        co_await shown;
        co_return;
      }
      // Decides the label alone: the price stands on the button when web checkout is allowed, else
      // the plain text does. The order opens either way.
      async::Future<bool> asking = GatewayCheckoutAccess::allowed();
      const bool webCheckout = co_await asking;
      ui::BuildContext* at = shownScreen(screen);
      if (at == nullptr) co_return;
      const PendingOrder order = *found.order;
      // The outer trim covers an empty currency: an amount of "9.99" would give "9.99 " and ends
      // as "9.99".
      const std::string amount(text::trim(tidyPrice(order.amount) + " " + order.currency));
      const std::string label = webCheckout ? priceLabel(amount) : MyAPI::tr("pending_order_button");
      const json::Json tapped{
          {"kind", "order"}, {"source", notice.source}, {"by", invoiceId.empty() ? "service" : "invoice"}};
      async::Future<void> shown = show(*at, notice, label, [order, tapped](NoticeScreen sheet) -> async::Future<void> {
        AppActionEvents::send(kNoticeActionTappedEvent, tapped);
        ui::BuildContext* where = actionScreen(sheet);
        if (where == nullptr) return async::makeReadyFuture();
        return openPendingOrder(*where, order);
      });
      co_await shown;
      co_return;
    }
  }

  // Reached when the notification carries no usable id or the lookup could not be read.
  async::Future<std::optional<ResolvedCheckout>> resolving = PendingCheckoutResolver::resolve({});
  const std::optional<ResolvedCheckout> resolved = co_await resolving;
  ui::BuildContext* at = shownScreen(screen);
  if (at == nullptr) co_return;
  if (!resolved) {
    async::Future<void> shown = show(*at, notice, {}, {});
    co_await shown;
    co_return;
  }
  // Here "by" is "phone", which sets these taps apart from the orders found by invoice or service.
  const json::Json tapped{
      {"kind", resolved->freeTrial ? "trial_order" : "order"}, {"source", notice.source}, {"by", "phone"}};
  const ResolvedCheckout checkout = *resolved;
  async::Future<void> shown =
      show(*at, notice, pendingCheckoutLabel(checkout), [checkout, tapped](NoticeScreen sheet) -> async::Future<void> {
        AppActionEvents::send(kNoticeActionTappedEvent, tapped);
        ui::BuildContext* where = actionScreen(sheet);
        if (where == nullptr) return async::makeReadyFuture();
        return openPendingCheckout(*where, checkout);
      });
  co_await shown;
}

}  // namespace

// The context is turned into a NoticeScreen before the coroutine starts, so no reference to it is
// held across the waits.
async::Future<void> presentNotificationWithCheckout(ui::BuildContext& context, const CheckoutNotification& notification) {
  return present(noticeScreenOf(context), notification).future();
}

// A free trial is checked first, so its label wins even if the checkout has a price. The plain
// text is left for a checkout with no price to show.
std::string pendingCheckoutLabel(const ResolvedCheckout& checkout) {
  if (checkout.freeTrial) return MyAPI::tr("pending_order_button_trial");
  if (std::optional<std::string> price = checkout.displayPrice()) return priceLabel(*price);
  return MyAPI::tr("pending_order_button");
}

// An order has no text of its own here and would get the plans text; the order branches build
// their labels elsewhere.
std::string noticeActionLabel(NoticeTargetKind kind) {
  switch (kind) {
    case NoticeTargetKind::free:
      return MyAPI::tr("notice_action_free");
    case NoticeTargetKind::trial:
      return MyAPI::tr("notice_action_trial");
    default:
      return MyAPI::tr("notice_action_plans");
  }
}

}  // namespace korvel::app
