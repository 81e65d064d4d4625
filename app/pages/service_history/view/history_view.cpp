/*
 * Turns the state of the service history page into widgets. buildServiceHistoryView sets up the
 * refreshable list page and fills it with one column, whose children come from content(): a
 * loading, error or empty view, or the grouped cards. For each item cardOf decides which actions
 * the card offers, and onPage wraps them so that they reach the page through a weak pointer. The
 * actions themselves and the loading live in history_page; here they are started and their results
 * are not awaited, except for the pull to refresh, which returns the load's future. Nothing is
 * stored between builds, so any change must go through the page's state and a rebuild.
 */
#include "app/pages/service_history/view/history_view.h"

#include <limits>
#include <string>
#include <utility>

#include "app/pages/service_history/actions/history_actions.h"
#include "app/pages/service_history/actions/history_load.h"
#include "app/pages/service_history/view/history_card.h"
#include "app/pages/service_history/view/history_parts.h"
#include "app/pages/service_history/view/history_status.h"
#include "app/services/api/my_api.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/buttons.h"
#include "app/widgets/indicators.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/notice_impression.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/refresh_list_page.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/refresh_indicator/refresh_indicator.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"

namespace korvel::app::history_view {

namespace {

namespace ui = toolkit::ui;
namespace async = toolkit::async;
using PagePtr = std::shared_ptr<ServiceHistoryState>;

ui::KeyRef elementKey(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// Runs `action` on the page while it is mounted (a card's control outlives no page).
std::function<void()> onPage(ServiceHistoryState& page, std::function<void(const PagePtr&)> action) {
  // A weak pointer, because the callback is stored in a widget: a strong one could keep the page
  // alive for as long as the widget exists. If the page is no longer mounted when the control is
  // pressed, the press does nothing.
  const std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  return [weak, action = std::move(action)] {
    if (PagePtr shown = ServiceHistoryState::mountedPage(weak)) action(shown);
  };
}

// Builds the card's props from the item and the page's present state. Callbacks capture the id,
// the item and the token by value, since the `item` reference points into the page's list, which a
// later load may replace before the button is pressed.
HistoryCardProps cardOf(ServiceHistoryState& page, const ServiceHistoryItem& item) {
  const std::string id = item.id();
  // While an item is busy, pay, restore and delete are left empty, which hides or disables their
  // controls; renew and the events toggle stay.
  const bool busy = page._busyIds.contains(id);
  // The token is read now, not on the press, so the action receives the one that belonged to the
  // content the user was looking at.
  const HistoryToken content = page._contentToken;
  HistoryCardProps card{.item = item, .expanded = page._expanded.contains(id)};
  card.onToggle = onPage(page, [id](const PagePtr& p) {
    p->rebuild([&] {
      // erase returns the number of removed ids. For an open card it is 1 and the card closes; for
      // a closed card it is 0 and the id is inserted. The state is keyed by id, so it does not
      // depend on the card's place in the list.
      if (!p->_expanded.erase(id)) p->_expanded.insert(id);
    });
  });
  card.onRenew = onPage(page, [item, content](const PagePtr& p) { history_page::renew(p, item, content).ignore(); });
  if (item.payable() && !busy) {
    card.onPay = onPage(page, [item, content](const PagePtr& p) { history_page::_pay(p, item, content).ignore(); });
  }
  if (item.canRestore() && !busy) {
    card.onRestore =
        onPage(page, [item, content](const PagePtr& p) { history_page::_restoreCanceled(p, item, content).ignore(); });
  }
  // canDelete() has three values, and the two states read a missing one differently. A suspended
  // item can be deleted unless the answer is an explicit false; a pending item needs an explicit
  // true. With no value, the suspended card gets its delete action and the pending card does not.
  const bool suspendedDeletable = item.isSuspended() && item.canDelete() != std::optional<bool>(false);
  const bool pendingDeletable = item.isPending() && item.canDelete() == std::optional<bool>(true);
  if (!busy && suspendedDeletable) {
    card.onDelete =
        onPage(page, [item, content](const PagePtr& p) { history_page::deleteSuspended(p, item, content).ignore(); });
  } else if (!busy && pendingDeletable) {
    card.onDelete =
        onPage(page, [item, content](const PagePtr& p) { history_page::_deletePending(p, item, content).ignore(); });
  }
  return card;
}

// The order of the checks matters. Loading and error views are for a page without a list; once
// there is one, even an empty one, it stays visible during a refresh or after a failed one. The
// null checks also guard the dereferences further down.
ui::WidgetList content(ServiceHistoryState& page) {
  const HistoryItems* items = page.items();
  if (items == nullptr && page._loading) {
    return {ui::SizedBox::create({.height = 120}),
            ui::Center::create({.key = elementKey("service-history-loading"), .child = PrimaryLoading::create({})})};
  }
  if (items == nullptr) {
    const std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
    // The pair is copied for the identity string, for example {3, 2} becomes "3:2". Its first
    // number is compared with the account revision below.
    const std::optional<std::pair<int, int>> notice = page._failureNotice;
    ui::WidgetPtr panel = HistoryStateMessage::create({.key = elementKey("service-history-error"),
                                                       .icon = AppIcons::cloudOff,
                                                       .title = page.text("renewal_list_error_title"),
                                                       .body = page.text("service_history_error"),
                                                       .buttonLabel = page.text("retry"),
                                                       .buttonKey = elementKey("service-history-retry"),
                                                       .onPressed = onPage(page, [](const PagePtr& p) {
                                                         history_page::_load(p).ignore();
                                                       })});
    // The panel is wrapped so that its appearance can be reported as a failed load, with an
    // identity that tells one failure from another.
    return {NoticeImpression::create(
        {.reason = "service_history_load_failed",
         .severity = "error",
         .presentation = "panel",
         .screen = ServiceHistoryPage::kScreenName,
         .identity = notice ? std::to_string(notice->first) + ":" + std::to_string(notice->second) : "",
         .isStillCurrent =
             [weak] {
               // Asks the page again instead of using the copied pair. The notice no longer counts
               // once the page is gone, the failure has been cleared or the account revision
               // differs from the one in the notice.
               PagePtr shown = ServiceHistoryState::mountedPage(weak);
               return shown != nullptr && shown->_failureNotice &&
                      shown->_failureNotice->first == MyAPI::accountRevision().value();
             },
         .child = std::move(panel)})};
  }
  if (items->empty()) {
    return {HistoryStateMessage::create({.key = elementKey("service-history-empty"),
                                         .icon = AppIcons::history,
                                         .title = page.text("service_history_empty_title"),
                                         .body = page.text("service_history_empty_body")})};
  }
  ui::WidgetList out = {historyText(page.text("service_history_intro"), 14, KorvelPalette::muted)};
  for (const HistoryGroupItems& group : historyGroups(*items)) {
    // The title key differs for each group, which makes the element key unique among the headers.
    out.push_back(HistoryGroupHeader::create({.key = elementKey(std::string("service-history-group-") + group.group.titleKey),
                                              .title = page.text(group.group.titleKey),
                                              .count = group.items.size(),
                                              .color = group.group.color}));
    // The group's pointers lead into *items, which is not changed during this build. The card's
    // props hold their own copy of the item, so the card does not depend on the list afterwards.
    for (const ServiceHistoryItem* item : group.items) out.push_back(HistoryCard::create(cardOf(page, *item)));
  }
  return out;
}

}  // namespace

ui::WidgetPtr buildServiceHistoryView(ServiceHistoryState& page, ui::BuildContext& context) {
  const std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  // The width is limited but the height is not, as the list scrolls. In a space 900 wide the
  // column is 640 with 130 on either side; in one 400 wide it takes up to 400.
  ui::WidgetPtr column = ui::Center::create({.child = ui::ConstrainedBox::create({
                                                 .constraints = ui::BoxConstraints(0, kMaxContentWidth, 0,
                                                                                   std::numeric_limits<double>::infinity()),
                                                 .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                                              .children = content(page)}),
                                             })});
  return buildRefreshListPage(context, {.pageKey = ServiceHistoryPage::kPageKey,
                                        .backKey = "service-history-back",
                                        .listKey = "service-history-list",
                                        .title = page.text("service_history_title"),
                                        .onRefresh = [weak]() -> async::Future<void> {
                                          PagePtr shown = ServiceHistoryState::mountedPage(weak);
                                          // A page that is gone yields a completed future, so the
                                          // refresh still ends. Otherwise the load's own future is
                                          // returned and the refresh lasts as long as the load.
                                          if (!shown) return async::makeReadyFuture();
                                          return history_page::_load(shown);
                                        },
                                        .children = {std::move(column)}});
}

}  // namespace korvel::app::history_view
