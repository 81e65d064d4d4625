/*
 * Turns the page state into the widgets of one scrolling page. buildRecurringSubscriptionView is
 * the entry: while the page is loading it shows a spinner alone, otherwise blocks() gathers the
 * body from top to bottom and the result goes to the shared refreshable list page. Drawing only
 * reads the state; changes come from the actions bound to buttons. Those handlers outlive the
 * build that made them, so they hold the page weakly and look it up again when they run.
 */
#include "app/pages/recurring_subscription/view/recurring_view.h"

#include <algorithm>
#include <string>
#include <utility>

#include "app/models/service_location_label.h"
#include "app/pages/recurring_subscription/actions/recurring_actions.h"
#include "app/pages/recurring_subscription/actions/recurring_page_actions.h"
#include "app/pages/recurring_subscription/load/recurring_load.h"
#include "app/pages/recurring_subscription/view/recurring_card.h"
#include "app/pages/recurring_subscription/view/recurring_view_parts.h"
#include "app/services/client_link/rire_connect_policy.h"
#include "app/services/api/my_api.h"
#include "app/utils/dates/service_dates.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/buttons.h"
#include "app/widgets/home/banners/home_notices.h"
#include "app/widgets/indicators.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/notice_impression.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/refresh_list_page.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/refresh_indicator/refresh_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::recurring_page {

namespace ui = toolkit::ui;
using PagePtr = std::shared_ptr<RecurringSubscriptionPageState>;

namespace {

// Widest the column gets, in logical pixels; the side padding computed in
// buildRecurringSubscriptionView enforces it.
constexpr double kColumnWidth = 760;

ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

// A card heading: the shared text line in white, bold and 16 high. The nullopt is the key, so
// headings can't be looked up by key.
ui::WidgetPtr title(std::string text) {
  return line(std::move(text), KorvelPalette::white, std::nullopt, ui::FontWeight::w700, 16);
}

// Dereferences _message without a test, so the caller must have checked that it is set. The text
// is wrapped in an impression report only when the message carries a notice; any other message is
// returned as bare text.
ui::WidgetPtr _messageWidget(RecurringSubscriptionPageState& page) {
  ui::WidgetPtr text = ui::Text::create({.key = elementKey("recurring-message"),
                                         .data = *page._message,
                                         .style = ui::TextStyle{.color = page._messageIsError ? kRed : kSecondary, .fontSize = 14},
                                         .textAlign = ui::TextAlign::center});
  if (!page._messageNotice) return text;
  // The pair is copied out of the state here, so the closure below keeps the values of this
  // message even after the page moves on to another one.
  const auto [revision, serial] = *page._messageNotice;
  const std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  return NoticeImpression::create(
      {.reason = "recurring_action_failed",
       .severity = "error",
       .presentation = "inline",
       .screen = "RecurringSubscriptionPage",
       .identity = std::to_string(revision) + ":" + std::to_string(serial),
       .isStillCurrent = [weak, revision = revision] {
         return RecurringSubscriptionPageState::mountedPage(weak) != nullptr && MyAPI::accountRevision().value() == revision;
       },
       .child = std::move(text)});
}

// The subscriptions could not be read: the failure's text and a way to read them again, in
// place of the empty state that would say there are none.
ui::WidgetPtr _loadFailureBlock(RecurringSubscriptionPageState& page) {
  // _loadFailure must be set when this is called. A failure can arrive without a text, and then
  // the general error text stands in so that the block is never blank.
  const std::string text = page._loadFailure->empty() ? page.text("unexpected_error") : *page._loadFailure;
  const std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  return NoticeImpression::create(
      {.reason = "recurring_load_failed",
       .severity = "error",
       .presentation = "inline",
       .screen = "RecurringSubscriptionPage",
       .identity = text,
       .isStillCurrent = [weak] { return RecurringSubscriptionPageState::mountedPage(weak) != nullptr; },
       .child = ui::Column::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {ui::Text::create({.key = elementKey("recurring-load-failed"),
                                           .data = text,
                                           .style = ui::TextStyle{.color = kRed, .fontSize = 14},
                                           .textAlign = ui::TextAlign::center}),
                         gap(10),
                         actionButton({.label = page.text("try_again"),
                                       .action = later(page, [](PagePtr p) { _reload(p, true).ignore(); }),
                                       .key = "recurring-load-retry"})}})});
}

// Offers another VPN in one of two ways, depending on the free slots of the subscriptions the user
// pays for: buy one when there are none, or take a free slot. Both buttons share one key because
// just one of them is ever built. The sharing button is added in either case.
ui::WidgetPtr _addVpnCard(RecurringSubscriptionPageState& page) {
  std::int64_t free = 0;
  // Slots of subscriptions that _isShared reports are left out of the count. With two unshared
  // ones holding 2 and 1 free slots and a shared one holding 4, the card says 3.
  for (const RecurringSubscription& s : page._payingSubscriptions()) {
    if (!page._isShared(s)) free += s.freeSlots;
  }
  ui::WidgetList rows{title(page.text("subscription_add_vpn_title")), gap(6), line(page.text("subscription_add_vpn_body")), gap(10)};
  // A sum of zero or below goes to the paid branch, so the count shown in the other branch is at
  // least 1.
  if (free < 1) {
    rows.push_back(line(page.text("subscription_add_vpn_paid"), kSecondary));
    rows.push_back(gap(10));
    rows.push_back(actionButton({.label = page.text("subscription_add_vpn_button"),
                                 .action = later(page, [](PagePtr p) { _addPaidVpn(p); }),
                                 .key = "recurring-add-vpn-button"}));
  } else {
    rows.push_back(line(page.text("subscription_add_vpn_free", {{"count", std::to_string(free)}}), KorvelPalette::white));
    rows.push_back(gap(10));
    rows.push_back(actionButton({.label = page.text("recurring_use_free_slot"),
                                 .action = later(page, [](PagePtr p) { _useFreeSlot(p); }),
                                 .key = "recurring-add-vpn-button"}));
  }
  rows.push_back(gap(12));
  rows.push_back(line(page.text("subscription_add_vpn_share")));
  rows.push_back(gap(8));
  rows.push_back(actionButton({.label = page.text("share_nav_title"),
                               .action = later(page, [](PagePtr p) { _openSharing(p); }),
                               .filled = false,
                               .key = "recurring-add-vpn-share"}));
  return cardFrame("recurring-add-vpn",
                   ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::start, .children = std::move(rows)}));
}

// Draws one plan that is paid once. The service id is built into the keys of the card, the name,
// the date line and the button, which keeps them distinct when several such cards are listed
// together.
ui::WidgetPtr _oneTimeCard(RecurringSubscriptionPageState& page, ui::BuildContext& context, const ActiveService& service) {
  const std::string& sid = service.id();
  // The paid-until text wins and the renewal date is used only when that text is empty. A
  // paid-until text that is present but can't be parsed does not fall back to the renewal date.
  const std::optional<time::MicroTime> date =
      parseServiceDate(service.paidUntil().empty() ? service.dateRenews() : service.paidUntil());
  const bool endless = isForeverDate(date);
  const ServiceLocationLabel label = serviceLocationLabel(service, ui::Localizations::of(context).languageCode());
  // The name is joined from whichever parts exist, ending with the id. For id 42, title "Oslo" and
  // detail "Home" give "Oslo · Home  #42", the detail alone gives "Home  #42", and with neither
  // the name is "#42", so the line is never empty.
  std::string name;
  if (!label.title.empty()) name = label.title;
  if (std::optional<std::string> detail = label.detail()) name += (name.empty() ? "" : " · ") + *detail;
  name = name.empty() ? "#" + sid : name + "  #" + sid;
  ui::WidgetList rows{title(page.text("recurring_one_time_title")), gap(6),
                      line(std::move(name), KorvelPalette::white, "recurring-one-time-name-" + sid)};
  // The endless case is tested first, so such a date is worded as lasting forever instead of being
  // printed as a calendar date. If there is no date and the plan is not endless, the line and its
  // gap are both left out.
  if (endless) {
    rows.push_back(gap(4));
    rows.push_back(line(page.text("service_forever"), kSecondary, "recurring-one-time-until-" + sid));
  } else if (date) {
    rows.push_back(gap(4));
    rows.push_back(line(page.text("recurring_one_time_until", {{"date", dateText(context, date)}}), kSecondary,
                        "recurring-one-time-until-" + sid));
  }
  // An endless plan has nothing to renew. A plan with no known date still gets the button.
  if (!endless) {
    rows.push_back(gap(10));
    rows.push_back(actionButton({.label = page.text("suspended_renew"),
                                 .action = later(page, [sid](PagePtr p) { renewOneTime(p, sid); }),
                                 .key = "recurring-one-time-renew-" + sid}));
  }
  return cardFrame("recurring-one-time-" + sid,
                   ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::start, .children = std::move(rows)}));
}

// The card for the outside client. Whether it appears is decided by the caller, not here. Expanded
// gives the title the width left beside the icon, so a long translation wraps instead of running
// past the row's edge.
ui::WidgetPtr _rireConnectCard(RecurringSubscriptionPageState& page) {
  return cardFrame(
      "recurring-rire-connect-card",
      ui::Column::create(
          {.crossAxisAlignment = ui::CrossAxisAlignment::start,
           .children = {ui::Row::create({.children = {ui::Icon::create({.icon = AppIcons::bolt, .size = 20, .color = kTeal}),
                                                      ui::SizedBox::create({.width = 8}),
                                                      ui::Expanded::create({.child = title(page.text("rire_subscription_card_title"))})}}),
                        gap(6), line(page.text("rire_subscription_card_subtitle")), gap(10),
                        actionButton({.label = page.text("rire_subscription_card_cta"),
                                      .action = later(page, [](PagePtr p) { openRireConnect(p); }),
                                      .filled = false,
                                      .key = "recurring-rire-connect-button"})}}));
}

// Built by hand instead of through actionButton, because it carries an icon and is larger than the
// card buttons: 48 high with a corner radius of 12, against 40 and 10.
ui::WidgetPtr _allServicesButton(RecurringSubscriptionPageState& page) {
  return ui::FilledButton::create(
      {.key = elementKey("recurring-all-services"),
       .onPressed = later(page, [](PagePtr p) { openAllServices(p); }),
       .style = ui::ButtonStyle{.backgroundColor = KorvelPalette::accentFace,
                                .foregroundColor = KorvelPalette::white,
                                .cornerRadius = 12,
                                .minHeight = 48},
       .child = ui::Row::create({.mainAxisAlignment = ui::MainAxisAlignment::center,
                                 .children = {ui::Icon::create({.icon = ui::Icons::moreVert, .size = 18, .color = KorvelPalette::white}),
                                              ui::SizedBox::create({.width = 8}),
                                              ui::Text::create({.data = page.text("recurring_all_services"),
                                                                .style = ui::TextStyle{.fontSize = 15, .fontWeight = ui::FontWeight::w600}})}})});
}

// Builds the body in display order. Spacing is part of the list: some blocks add their gap after
// themselves and later ones add it before, so moving or adding a block means checking the gaps on
// both sides of it.
ui::WidgetList blocks(RecurringSubscriptionPageState& page, ui::BuildContext& context) {
  ui::WidgetList out;
  if (page._message) {
    out.push_back(_messageWidget(page));
    out.push_back(gap(12));
  }
  if (const std::int64_t available = page._totalAvailableSlots(); available > 0) {
    // The total above may include shared slots, so the free slots of unshared subscriptions are
    // added up separately to decide what a tap on the banner does.
    std::int64_t personalFree = 0;
    for (const RecurringSubscription& s : page._payingSubscriptions()) {
      if (!page._isShared(s)) personalFree += s.freeSlots;
    }
    // The shared action is chosen only when shared slots are available and the unshared sum is
    // zero. With 2 shared and 0 unshared slots the tap uses a shared one; with 2 shared and 1
    // unshared, or with no shared slots at all, it goes to _useFreeSlot.
    const bool free = page._sharedSlots.available <= 0 || personalFree != 0;
    out.push_back(UnusedSlotBanner::create(
        {.key = elementKey("recurring-free-slot-banner"),
         .unusedSlots = static_cast<int>(available),
         .onActivate = free ? later(page, [](PagePtr p) { _useFreeSlot(p); }) : later(page, [](PagePtr p) { _useSharedSlot(p); })}));
    out.push_back(gap(14));
  }
  // A failure does not hide what the state already holds: the cards below are still drawn under
  // this block.
  if (page._loadFailure) {
    out.push_back(_loadFailureBlock(page));
    out.push_back(gap(14));
  }
  // Fetched once and reused for the empty test, the gaps and the cards, so these three agree on
  // the same list.
  const std::vector<std::shared_ptr<const ActiveService>> oneTime = page._listedOneTime();
  // The empty text would be a false statement after a failed read, so a failure suppresses it.
  // While services are still loading, a spinner takes its place, since one-time plans may yet
  // arrive.
  if (page._subscriptions.empty() && oneTime.empty() && !page._loadFailure) {
    if (page._servicesLoading) {
      out.push_back(ui::Center::create({.child = PrimaryLoading::create({})}));
    } else {
      out.push_back(ui::Text::create({.key = elementKey("recurring-none"),
                                      .data = page.text("recurring_none_short"),
                                      .style = ui::TextStyle{.color = kSecondary, .fontSize = 14},
                                      .textAlign = ui::TextAlign::center}));
    }
  }
  for (const RecurringSubscription& s : page._subscriptions) {
    out.push_back(_card(page, context, s));
    out.push_back(gap(14));
  }
  const std::vector<RecurringSubscription> paying = page._payingSubscriptions();
  // One unshared paying subscription is enough to show the add-VPN card; an empty list gives false
  // and no card. The gap is added only when a one-time card follows.
  if (std::any_of(paying.begin(), paying.end(), [&](const RecurringSubscription& s) { return !page._isShared(s); })) {
    out.push_back(_addVpnCard(page));
    if (!oneTime.empty()) out.push_back(gap(14));
  }
  // Gaps go between the cards, not after the last: three cards get two gaps, and the next block
  // brings its own.
  for (std::size_t i = 0; i < oneTime.size(); ++i) {
    if (i > 0) out.push_back(gap(14));
    out.push_back(_oneTimeCard(page, context, *oneTime[i]));
  }
  if (RireConnectPolicy::instance().serverEnabled().value()) {
    out.push_back(gap(14));
    out.push_back(_rireConnectCard(page));
  }
  // Left out when the page was opened for a single VPN, and held back until the services have
  // loaded.
  if (!page.props().vpnId && !page._servicesLoading) {
    out.push_back(gap(14));
    out.push_back(_allServicesButton(page));
  }
  return out;
}

}  // namespace

ui::WidgetPtr buildRecurringSubscriptionView(RecurringSubscriptionPageState& page, ui::BuildContext& context) {
  // On a wide window the column keeps a readable width, centred.
  const double side = std::max(16.0, (ui::MediaQuery::sizeOf(context).width - kColumnWidth) / 2);
  ui::WidgetList children;
  // While _loading is set the state is not read for content, so no half-filled cards or empty text
  // can appear.
  if (page._loading) {
    children.push_back(ui::SizedBox::create({.height = 120}));
    children.push_back(ui::Center::create({.child = PrimaryLoading::create({})}));
  } else {
    children = blocks(page, context);
  }
  const std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  return buildRefreshListPage(context, {.pageKey = RecurringSubscriptionPage::kPageKey,
                                        .backKey = "recurring-back",
                                        .listKey = "recurring-list",
                                        .title = page.text("recurring_manage_subscription"),
                                        .onRefresh = [weak]() -> toolkit::async::Future<void> {
                                          // A pull can reach this after the page has closed; a
                                          // finished future is returned then, so the caller still
                                          // gets something it can wait on. Otherwise it gets the
                                          // reload's own future, which completes when the reload
                                          // does.
                                          PagePtr p = RecurringSubscriptionPageState::mountedPage(weak);
                                          if (!p) return toolkit::async::makeReadyFuture();
                                          return _reload(p, true).future();
                                        },
                                        .side = side,
                                        .children = std::move(children)});
}

}  // namespace korvel::app::recurring_page
