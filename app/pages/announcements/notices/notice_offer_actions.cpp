/*
 * Turns a notice offer into sheet buttons and runs the one that is tapped. A tap goes through
 * openNoticeOfferButton into the coroutine openButton, which logs the tap, tries the test cart for
 * the two test-drive goals and otherwise ends in openPurchaseForm. The screen is looked up at the
 * moment a form opens, not at the tap, because the sheet or the page under it may have gone by
 * then.
 */
#include "app/pages/announcements/notices/notice_offer_actions.h"

#include <utility>

#include "app/features/nopay/checkout/keep/nopay_test_cart_link.h"
#include "app/pages/announcements/notices/bell_notices.h"
#include "app/pages/announcements/notices/notice_text.h"
#include "app/services/checkout/purchase_entry.h"
#include "app/services/notifications/checkout/shared_price_hint.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;

namespace {

constexpr const char* kNoticeOrigin = "notice";

// The root screen while it is there (the sheet has closed by the time a button runs), else
// the screen the sheet was shown over while it still is.
ui::BuildContext* rootOr(const NoticeScreen& screen) {
  if (ui::BuildContext* root = noticeRootScreen()) return root;
  // Can be null when that screen has gone too, so the caller has to check.
  return shownScreen(screen);
}

bool testDriveGoal(NoticeOfferGoal goal) { return goal == NoticeOfferGoal::testTrial || goal == NoticeOfferGoal::testShared; }

// The order of the checks is the precedence: an entry with trial set on the personal tab gives
// "trial_form", not "order_form".
std::string purchaseFormTarget(const PurchaseEntry& entry) {
  if (entry.renew) return "renewal";
  if (entry.trial) return "trial_form";
  switch (entry.tab) {
    case PurchaseTab::shared: return "shared_form";
    case PurchaseTab::free: return "free_form";
    case PurchaseTab::personal: break;
  }
  return "order_form";
}

Future<void> openPurchaseForm(const NoticeScreen& screen, const PurchaseEntry& entry) {
  ui::BuildContext* at = rootOr(screen);
  // With no screen left the tap ends quietly; the ready future lets the awaiting coroutine finish.
  if (at == nullptr) return toolkit::async::makeReadyFuture();
  return openPurchaseEntry(*at, entry, kNoticeOrigin);
}

// The parameters are taken by value so that they live in the coroutine frame and outlast the tap
// handler across the waits.
toolkit::async::Task<void> openButton(NoticeScreen screen, NoticeOfferButton button, NoticeOffer offer, std::string source) {
  const std::string goal(toString(button.goal));
  const bool testDrive = testDriveGoal(button.goal);
  AppActionEvents::send(kNoticeActionTappedEvent, {{"kind", goal},
                                                   {"goal", goal},
                                                   {"template", offer.templateKey},
                                                   {"source", source},
                                                   {"target", testDrive ? std::string("test_cart") : purchaseFormTarget(button.entry)}});
  if (testDrive) {
    const PurchaseEntry entry = button.entry;
    // The fallback owns copies of the screen and the entry, since the test drive may call it after
    // this coroutine has ended.
    Future<bool> asking = NopayTestCartLink::open([screen, entry] { return openPurchaseForm(screen, entry); },
                                                  button.goal == NoticeOfferGoal::testShared, "notice_" + goal);
    // True means the cart took over, so the form must not open on top of it; false falls through
    // to the form.
    if (co_await asking) co_return;
  }
  Future<void> opening = openPurchaseForm(screen, button.entry);
  co_await opening;
}

}  // namespace

std::vector<NoticeSheetAction> noticeOfferActions(const NoticeOffer& offer, const std::string& source) {
  std::vector<NoticeSheetAction> actions;
  actions.reserve(offer.buttons.size());
  for (const NoticeOfferButton& button : offer.buttons) {
    actions.push_back(NoticeSheetAction{
        .label = noticeButtonLabel(button.labelKey),
        .onTap = [button, offer, source](NoticeScreen screen) -> Future<void> {
          // The captured button, offer and source are copied, not moved, so the handler can run
          // more than once.
          return openNoticeOfferButton(std::move(screen), button, offer, source);
        },
        .key = kNoticeActionKeyPrefix + std::string(toString(button.goal))});
  }
  return actions;
}

Future<void> openNoticeOfferButton(NoticeScreen screen, NoticeOfferButton button, NoticeOffer offer, std::string source) {
  return openButton(std::move(screen), std::move(button), std::move(offer), std::move(source)).future();
}

Future<void> showNoticeOffer(ui::BuildContext& context, time::MicroTime at, std::string body, const NoticeOffer& offer,
                             const std::string& source, std::string title) {
  return showNotificationText(context, std::move(body), std::move(title),
                              {.actions = noticeOfferActions(offer, source), .at = at, .kind = "reminder"});
}

}  // namespace korvel::app
