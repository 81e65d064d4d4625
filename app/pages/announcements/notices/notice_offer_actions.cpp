#include "app/pages/announcements/notices/notice_offer_actions.h"

#include <utility>

#include "app/pages/announcements/notices/notice_text.h"
#include "app/services/checkout/purchase_entry.h"
#include "app/services/notifications/checkout/shared_price_hint.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;

namespace {

ui::BuildContext* rootOr(const NoticeScreen& screen) {
  if (ui::BuildContext* root = noticeRootScreen()) return root;
  return shownScreen(screen);
}

}  // namespace

std::vector<NoticeSheetAction> noticeOfferActions(const NoticeOffer& offer, const std::string& source) {
  std::vector<NoticeSheetAction> actions;
  actions.reserve(offer.buttons.size());
  for (const NoticeOfferButton& button : offer.buttons) {
    const std::string goal(toString(button.goal));
    actions.push_back(NoticeSheetAction{
        .label = noticeButtonLabel(button.labelKey),
        .onTap = [button, goal, source](NoticeScreen screen) -> Future<void> {
          AppActionEvents::send("notice_action_tapped", {{"kind", "offer"},
                                                         {"goal", goal},
                                                         {"source", source},
                                                         {"target", std::string(toString(button.entry.tab))}});
          ui::BuildContext* at = rootOr(screen);
          if (at == nullptr) return toolkit::async::makeReadyFuture();
          return openPurchaseEntry(*at, button.entry, source);
        },
        .key = kNoticeActionKeyPrefix + goal});
  }
  return actions;
}

Future<void> showNoticeOffer(ui::BuildContext& context, time::MicroTime at, std::string body, const NoticeOffer& offer,
                             const std::string& source, std::string title) {
  return showNotificationText(context, std::move(body), std::move(title),
                              {.actions = noticeOfferActions(offer, source), .at = at, .kind = "reminder"});
}

}  // namespace korvel::app
