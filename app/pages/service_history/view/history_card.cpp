/*
 * Draws one service of the history as a card, with the timeline of its events at the bottom. The
 * card's build resolves place, tier and status from the item, then appends widgets to one body
 * list, so the order of the pushes is the order on the screen. The item's state mostly decides
 * which parts exist, and the callbacks in the props are handed to the buttons. Nothing is
 * remembered here: whether the timeline is open comes in through the props, and a tap just calls
 * back, so the owner has to build the card again to show a change.
 */
#include "app/pages/service_history/view/history_card.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "app/pages/service_history/view/history_parts.h"
#include "app/pages/service_history/view/history_status.h"
#include "app/services/locations/service_place.h"
#include "app/utils/dates/service_dates.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/badges.h"
#include "app/widgets/home/suspended/suspended_views.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/service_status_colors.h"
#include "lib/text/trim.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/surfaces/surfaces.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/layout_builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The border of a suspended card.
constexpr ui::Color kSuspendedBorder{0xFF8A5B2E};
// White at alpha 0x1F, 31 of 255 or about 12%. It serves as the border of cards that are not
// suspended and as the divider above the events toggle.
constexpr ui::Color kCardBorder{0x1FFFFFFF};

ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

struct DateCell {
  std::string label;
  std::string value;
  ui::Color color;
};

// Collects the dates that the item has, in reading order; a missing date gives no cell, so the
// result can be empty and the caller then leaves the grid out. A suspended service with its added,
// paid-until, suspended and restore-until dates gives four cells: rows of 3 and 1 in three
// columns, 2 and 2 in two.
std::vector<DateCell> dateCells(const ServiceHistoryItem& item, const std::string& locale,
                                const toolkit::l10n::Localizations& texts) {
  std::vector<DateCell> cells;
  auto date = [&locale](time::MicroTime at) { return formatServiceDate(at, locale); };
  if (item.dateAdded()) {
    cells.push_back({texts.tr(item.isPending() ? "service_order_created" : "service_date_added"),
                     date(*item.dateAdded()), KorvelPalette::white});
  }
  // A pending order gets no paid-until cell in either branch. For the others "forever" is tested
  // first, so a service that is forever and also has a paid-until date shows the word and not the
  // date.
  if (!item.isPending() && item.isForever()) {
    cells.push_back({texts.tr("service_date_paid_until"), texts.tr("service_forever"), ServiceStatusColors::active});
  } else if (!item.isPending() && item.paidUntil()) {
    cells.push_back({texts.tr("service_date_paid_until"), date(*item.paidUntil()), KorvelPalette::white});
  }
  // Depends on the date alone, not on the state: a service that is no longer suspended but still
  // carries the date shows it too.
  if (item.dateSuspended()) {
    cells.push_back({texts.tr("service_date_suspended"), date(*item.dateSuspended()), KorvelPalette::white});
  }
  // Needs the state as well as the date, so a restored service that still carries its cancel date
  // does not show it.
  if (item.isCanceled() && item.dateCanceled()) {
    cells.push_back({texts.tr("service_date_canceled"), date(*item.dateCanceled()), KorvelPalette::white});
  }
  if (item.isSuspended() && item.restoreUntil()) {
    cells.push_back({texts.tr("service_date_will_delete"), date(*item.restoreUntil()), ServiceStatusColors::suspended});
  }
  return cells;
}

// The column count depends on the width, which is known at layout, so the rows are made inside the
// builder. The closure owns the cells, and since the builder can run again for a new width, it
// reads them without moving them out.
ui::WidgetPtr dateGrid(std::vector<DateCell> cells) {
  return ui::LayoutBuilder::create({.builder = [cells = std::move(cells)](ui::BuildContext&,
                                                                         const ui::BoxConstraints& constraints) {
    const std::size_t columns = constraints.maxWidth >= HistoryCard::kThreeColumnWidth ? 3 : 2;
    ui::WidgetList rows;
    // With 5 cells in 3 columns, start takes the values 0 and 3. The second row then runs over i =
    // 3, 4 and 5, and 5 is past the end, so that place stays an empty box.
    for (std::size_t start = 0; start < cells.size(); start += columns) {
      ui::WidgetList row;
      for (std::size_t i = start; i < start + columns; ++i) {
        // The empty box holds its place in the last row. Without it the Expanded cells there would
        // share the width among fewer and no longer line up with the rows above.
        ui::WidgetPtr cell = ui::SizedBox::create({});
        if (i < cells.size()) {
          cell = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                     .children = {historyText(cells[i].label, 11, KorvelPalette::muted),
                                                  gap(2),
                                                  historyText(cells[i].value, 13, cells[i].color, ui::FontWeight::w600)}});
        }
        row.push_back(ui::Expanded::create({.child = std::move(cell)}));
      }
      if (!rows.empty()) rows.push_back(gap(8));
      rows.push_back(ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::start, .children = std::move(row)}));
    }
    return ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(rows)});
  }});
}

ui::WidgetPtr filledAccent(ui::KeyRef key, std::string label, ui::IconData icon, std::function<void()> action) {
  return ui::FilledButton::create(
      {.key = std::move(key),
       .onPressed = std::move(action),
       .style = {.backgroundColor = KorvelPalette::accent, .foregroundColor = KorvelPalette::white},
       .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                                 .children = {ui::Icon::create({.icon = icon, .size = 18}), ui::SizedBox::create({.width = 8}),
                                              ui::Text::create({.data = std::move(label)})}})});
}

ui::WidgetPtr deleteButton(ui::KeyRef key, std::string label, std::function<void()> action) {
  // Read before the action is moved into the button, as a moved-from std::function can no longer
  // be tested reliably. An empty action gives the dim colour, so the button looks as disabled as
  // it is.
  const ui::Color color = action ? KorvelPalette::warning : KorvelPalette::dimCaption;
  return ui::OutlinedButton::create(
      {.key = std::move(key),
       .onPressed = std::move(action),
       .style = {.foregroundColor = color, .borderColor = color.withOpacity(0.6)},
       .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                                 .children = {ui::Icon::create({.icon = AppIcons::deleteOutline, .size = 18}),
                                              ui::SizedBox::create({.width = 8}), ui::Text::create({.data = std::move(label)})}})});
}

}  // namespace

// The part brings its own trailing hyphen: "pay-" with id 9031 gives "service-history-pay-9031",
// and an empty part gives the card's own key, "service-history-9031". The page's tests find the
// controls by these strings.
ui::KeyRef historyKey(const std::string& part, const std::string& id) {
  return ui::ValueKey<std::string>::make("service-history-" + part + id);
}

ui::WidgetPtr HistoryCard::build(ui::BuildContext& context) const {
  const ServiceHistoryItem& item = props.item;
  const std::string& id = item.id();
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const std::string locale = serviceDateLocale(context);
  const ServicePlace place =
      ServicePlace::resolve(texts.languageCode(), item.locationName(), {.country = item.country(), .flag = item.flag()});
  const bool cancelled = item.isCanceled();
  const std::string tier = item.normalizedTier();

  // The number is added in every case, so the subtitle is not empty even without a detail and a
  // label. With the label "Home" and no detail, service 9031 reads "Home · VPN #9031".
  std::vector<std::string> subtitleParts;
  if (place.detail) subtitleParts.push_back(*place.detail);
  if (!item.label().empty()) subtitleParts.push_back(item.label());
  subtitleParts.push_back("VPN #" + id);
  std::string subtitle;
  for (const std::string& part : subtitleParts) subtitle += (subtitle.empty() ? "" : " · ") + part;

  const HistoryChip chip = serviceStatusChip(item);
  ui::WidgetList second = {historyText(subtitle, 12, KorvelPalette::muted)};
  // Trimmed first, so an address of blanks counts as none. The free tier shows no address even
  // when the item has one.
  const std::string address(text::trim(item.ipv4()));
  if (!address.empty() && tier != "free") {
    second.push_back(SuspendedIpChip::create({.key = historyKey("ip-", id), .address = address}));
  }
  ui::WidgetPtr header = ui::Row::create({
      .crossAxisAlignment = ui::CrossAxisAlignment::start,
      .children = {
          ServicePlaceFlag::create({.countryCode = place.code, .placeName = place.name, .size = 36, .dimmed = cancelled}),
          ui::SizedBox::create({.width = 12}),
          ui::Expanded::create({.child = ui::Column::create({
              .crossAxisAlignment = ui::CrossAxisAlignment::start,
              .children = {ui::Wrap::create({.spacing = 8,
                                             .runSpacing = 4,
                                             .crossAxisAlignment = ui::WrapCrossAlignment::center,
                                             .children = {historyText(place.name, 15,
                                                                      cancelled ? KorvelPalette::muted : KorvelPalette::white,
                                                                      ui::FontWeight::w700, 1),
                                                          SuspendedTierBadge::create({.key = historyKey("tier-", id),
                                                                                      .tier = tier})}}),
                           gap(4),
                           ui::Wrap::create({.spacing = 8,
                                             .runSpacing = 4,
                                             .crossAxisAlignment = ui::WrapCrossAlignment::center,
                                             .children = std::move(second)})},
          })}),
          ui::SizedBox::create({.width = 8}),
          ui::Container::create({
              .key = historyKey("status-", id),
              .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 4})),
              .decoration = ui::BoxDecoration{.color = chip.color.withOpacity(0.14),
                                              .border = ui::Border::all(ui::BorderSide{.color = chip.color, .width = 1}),
                                              .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(10))},
              .child = historyText(texts.tr(chip.textKey), 11, chip.color, ui::FontWeight::w700),
          }),
      },
  });

  ui::WidgetList body = {std::move(header)};
  if (std::vector<DateCell> cells = dateCells(item, locale, texts); !cells.empty()) {
    body.push_back(gap(14));
    body.push_back(dateGrid(std::move(cells)));
  }
  if (cancelled) {
    // A reason without a known text gives no line here, whereas the timeline falls back to the raw
    // reason.
    if (std::optional<std::string> reason = serviceEndReasonText(item.endReason(), texts)) {
      body.push_back(gap(10));
      body.push_back(HistoryLine::create(
          {.key = historyKey("reason-", id), .icon = ui::Icons::info, .text = *reason, .color = KorvelPalette::muted}));
    }
  }
  // The same moment as the grid's "will delete" cell under the same condition, but here with the
  // time of day. Both conditions have to change together.
  if (item.isSuspended() && item.restoreUntil()) {
    body.push_back(gap(10));
    body.push_back(HistoryLine::create(
        {.icon = AppIcons::schedule,
         .text = texts.tr("suspended_will_be_deleted", {{"date", formatServiceDateTime(*item.restoreUntil(), locale)}}),
         .color = ServiceStatusColors::suspended}));
  }
  // Here the callback alone decides whether the button exists, and the item's state is not asked.
  // The owner must therefore pass onPay just for orders that can be paid.
  if (props.onPay) {
    body.push_back(gap(12));
    body.push_back(filledAccent(historyKey("pay-", id), texts.tr("service_pay_order"), AppIcons::payment, props.onPay));
  }
  // The item decides whether the button is there. An empty onRestore does not remove it, so a busy
  // card keeps its layout.
  if (item.canRestore()) {
    body.push_back(gap(12));
    body.push_back(filledAccent(historyKey("restore-", id), texts.tr("service_history_restore_button"),
                                AppIcons::restore, props.onRestore));
  }
  // Uses the same "delete-" key as the suspended branch below, so an item must not be pending and
  // suspended at once, or two buttons in one card would share a key.
  if (item.isPending() && item.canDelete()) {
    body.push_back(gap(12));
    body.push_back(deleteButton(historyKey("delete-", id), texts.tr("suspended_delete"), props.onDelete));
  }
  if (item.isSuspended()) {
    body.push_back(gap(12));
    body.push_back(ui::Wrap::create(
        {.spacing = 10,
         .runSpacing = 8,
         .children = {filledAccent(historyKey("renew-", id), texts.tr("suspended_renew"), AppIcons::autorenew, props.onRenew),
                      deleteButton(historyKey("delete-", id), texts.tr("suspended_delete"), props.onDelete)}}));
    // Follows the callback and not canDelete(): whatever makes the owner leave onDelete empty also
    // brings this note.
    if (!props.onDelete) {
      body.push_back(gap(6));
      body.push_back(HistoryLine::create({.key = historyKey("delete-note-", id),
                                          .icon = ui::Icons::info,
                                          .text = texts.tr("suspended_delete_unavailable"),
                                          .color = KorvelPalette::muted}));
    }
  }
  if (!item.events().empty()) {
    body.push_back(gap(8));
    body.push_back(ui::Divider::create({.height = 12, .color = kCardBorder}));
    const std::string toggleLabel =
        props.expanded ? texts.tr("service_events_hide")
                       : texts.tr("service_events_show", {{"count", std::to_string(item.events().size())}});
    body.push_back(ui::TextButton::create(
        {.key = historyKey("events-", id),
         .onPressed = props.onToggle,
         .style = {.foregroundColor = KorvelPalette::caption},
         .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                                   .children = {ui::Icon::create({.icon = props.expanded ? AppIcons::expandLess
                                                                                        : AppIcons::expandMore,
                                                                  .size = 18}),
                                                ui::SizedBox::create({.width = 6}),
                                                ui::Text::create({.data = toggleLabel})}})}));
    if (props.expanded) {
      body.push_back(HistoryTimeline::create({.key = historyKey("timeline-", id), .events = item.events()}));
    }
  } else {
    // Without the events toggle, this gap and the card's bottom padding of 8 add up to 16, the
    // same as on the other three sides.
    body.push_back(gap(8));
  }
  return ui::Container::create({
      .key = historyKey("", id),
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(16, 16, 16, 8)),
      .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                      .border = ui::Border::all(ui::BorderSide{
                                          .color = item.isSuspended() ? kSuspendedBorder : kCardBorder, .width = 1}),
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(16))},
      .margin = ui::EdgeInsetsGeometry(ui::EdgeInsets::only({.bottom = 12})),
      .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(body)}),
  });
}

// Each event is a Stack: the padded text gives the row its height, and the dot and the connecting
// line are positioned in the free strip beside it.
ui::WidgetPtr HistoryTimeline::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const std::string locale = serviceDateLocale(context);
  // The paddings and positions below name left and right outright, so they do not mirror by
  // themselves and each has a branch for right-to-left. Without a Directionality above,
  // left-to-right is assumed.
  const bool rtl = ui::Directionality::maybeOf(context).value_or(ui::TextDirection::ltr) == ui::TextDirection::rtl;
  ui::WidgetList rows;
  // Expects the events oldest first and reverses a copy, leaving the props as they are: created,
  // then cancelled, is drawn with cancelled on top.
  std::vector<ServiceHistoryEvent> newestFirst(props.events.rbegin(), props.events.rend());
  for (std::size_t i = 0; i < newestFirst.size(); ++i) {
    const ServiceHistoryEvent& event = newestFirst[i];
    const ui::Color color = serviceEventColor(event.kind());
    ui::WidgetList content = {historyText(texts.tr(serviceEventTitleKey(event.kind())), 14, KorvelPalette::white,
                                          ui::FontWeight::w600),
                              gap(2), historyText(formatServiceDateTime(event.at(), locale), 12, KorvelPalette::muted)};
    if (event.reason()) {
      content.push_back(gap(2));
      content.push_back(historyText(serviceEndReasonText(event.reason(), texts).value_or(*event.reason()), 12,
                                    KorvelPalette::caption));
    }
    // Written as i + 1 so that nothing is subtracted from an unsigned size. The last row gets no
    // line and no bottom padding, as no dot follows it.
    const bool last = i + 1 == newestFirst.size();
    ui::WidgetList layers = {ui::Padding::create(
        {.padding = ui::EdgeInsetsGeometry(rtl ? ui::EdgeInsets::fromLTRB(0, 0, 26, last ? 0 : 14)
                                               : ui::EdgeInsets::fromLTRB(26, 0, 0, last ? 0 : 14)),
         .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::start, .children = std::move(content)})})};
    if (!last) {
      // The line covers 5 to 7 across, so its centre at 6 is that of the 12-wide dot at the edge.
      // It starts at 16, one below the dot's end at 3 + 12 = 15, and bottom 0 carries it through
      // the row's 14 of padding towards the next dot. Changing the dot's size means changing these
      // offsets too.
      ui::WidgetPtr line = ui::Container::create({.color = color.withOpacity(0.35), .width = 2});
      layers.push_back(rtl ? ui::Positioned::create({.top = 16, .right = 5, .bottom = 0, .child = std::move(line)})
                           : ui::Positioned::create({.left = 5, .top = 16, .bottom = 0, .child = std::move(line)}));
    }
    ui::WidgetPtr dot = ui::Container::create(
        {.decoration = ui::BoxDecoration{.color = color, .shape = ui::BoxShape::circle}, .width = 12, .height = 12});
    layers.push_back(rtl ? ui::Positioned::create({.top = 3, .right = 0, .child = std::move(dot)})
                         : ui::Positioned::create({.left = 0, .top = 3, .child = std::move(dot)}));
    rows.push_back(ui::Stack::create({.children = std::move(layers)}));
  }
  return ui::Padding::create({.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(4, 6, 4, 10)),
                              .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                           .children = std::move(rows)})});
}

}  // namespace korvel::app
