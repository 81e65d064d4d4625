/*
 * Builds the card from the inside out: the toggle or its spinner first, then the title row, the
 * text lines, the framed container and finally the pressable, keyed wrapper. It keeps no state, so
 * the look follows from the options and the entry alone, and a change in either shows only once
 * the card is built again. The keys derive from the entry's identity, which ties the row and its
 * toggle to the same item.
 */
#include "app/pages/announcements/rows/inbox_card.h"

#include <optional>
#include <utility>

#include "app/pages/announcements/icons/inbox_glyphs.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr ui::Color kUnreadGreen{0xFF35C46A};
constexpr double kDot = 8;

// Text beyond maxLines ends in an ellipsis, so a long title or body cannot stretch the card
// without limit.
ui::WidgetPtr line(std::string data, ui::Color color, double size, ui::FontWeight weight, int maxLines) {
  return ui::Text::create({.data = std::move(data),
                           .style = ui::TextStyle{.color = color, .fontSize = size, .fontWeight = weight},
                           .maxLines = maxLines,
                           .overflow = ui::TextOverflow::ellipsis});
}

}  // namespace

// The identity carries the item's type, so an announcement and a reminder with the same id get
// different keys: "inbox-row-announcement:7" and "inbox-row-local:7".
std::string inboxCardKey(const InboxEntry& entry) { return "inbox-row-" + entry.identity(); }

// The key names the action the button offers, not the row's present state: with hiddenView true,
// "push:501" gives "inbox-restore-push:501".
std::string inboxToggleKey(const InboxEntry& entry, bool hiddenView) {
  return std::string("inbox-") + (hiddenView ? "restore" : "hide") + "-" + entry.identity();
}

ui::WidgetPtr inboxCard(ui::BuildContext& context, InboxCardOptions options) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // A reference into options, still read at the end for the row's key, so options must not be
  // moved from before then.
  const InboxEntry& entry = options.entry;
  // Read once, so that the title's weight, the dot, the border and the icon's colour agree.
  const bool unread = entry.isUnread();

  ui::WidgetPtr toggle;
  // The spinner takes the button's place under the same key, so a lookup by key finds whichever is
  // present. onToggle is not wired up here, which stops a second hide or restore from starting
  // while the first is running.
  if (options.busy) {
    toggle = ui::SizedBox::create(
        {.key = ui::ValueKey<std::string>::make(inboxToggleKey(entry, options.hiddenView)),
         .width = 40,
         .height = 40,
         .child = ui::Center::create(
             {.child = ui::CircularProgressIndicator::create({.color = KorvelPalette::muted, .strokeWidth = 2, .size = 16})})});
  } else {
    toggle = ui::IconButton::create({.key = ui::ValueKey<std::string>::make(inboxToggleKey(entry, options.hiddenView)),
                                     .icon = options.hiddenView ? inbox_glyphs::restore : inbox_glyphs::visibilityOff,
                                     .onPressed = options.onToggle,
                                     .iconSize = 20,
                                     .color = KorvelPalette::muted,
                                     .tooltip = texts.tr(options.hiddenView ? "inbox_restore" : "inbox_hide"),
                                     .semanticLabel = texts.tr(options.hiddenView ? "inbox_restore" : "inbox_hide")});
  }

  // Expanded gives the title the width the dot leaves over, so a long title wraps or is cut before
  // it reaches the dot.
  ui::WidgetList titleRow{
      ui::Expanded::create({.child = line(entry.title(), KorvelPalette::white, 15,
                                          unread ? ui::FontWeight::w700 : ui::FontWeight::w500, 2)})};
  if (unread) {
    titleRow.push_back(ui::SizedBox::create({.width = 8}));
    titleRow.push_back(ui::Container::create(
        {.decoration = ui::BoxDecoration{.color = kUnreadGreen, .shape = ui::BoxShape::circle}, .width = kDot, .height = kDot}));
  }

  ui::WidgetList lines{ui::Row::create({.children = std::move(titleRow)})};
  // A body that is empty, or holds nothing but markers and blanks such as "** **", yields an empty
  // preview; then the gap above is dropped with the line, leaving no hole between title and time.
  if (const std::string preview = inboxPreview(entry.body()); !preview.empty()) {
    lines.push_back(ui::SizedBox::create({.height = 4}));
    lines.push_back(line(preview, KorvelPalette::muted, 13, ui::FontWeight::w400, 2));
  }
  lines.push_back(ui::SizedBox::create({.height = 6}));
  lines.push_back(line(inboxWhen(entry.time(), options.locale), KorvelPalette::dimCaption, 12, ui::FontWeight::w400, 1));

  // Takes over lines and toggle by move, so neither may be used after this statement.
  ui::WidgetPtr card = ui::Container::create(
      {.padding = ui::EdgeInsets::fromLTRB(14, 12, 6, 12),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                       .border = unread ? std::optional(ui::Border::all({.color = KorvelPalette::accent, .width = 1}))
                                                        : std::nullopt,
                                       .borderRadius = ui::BorderRadius::circular(12)},
       .child = ui::Row::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::start,
            .children = {ui::Padding::create({.padding = ui::EdgeInsets::only({.top = 2}),
                                              .child = ui::Icon::create({.icon = entry.icon(),
                                                                         .size = 22,
                                                                         .color = unread ? KorvelPalette::accent
                                                                                         : KorvelPalette::muted})}),
                         ui::SizedBox::create({.width = 12}),
                         ui::Expanded::create({.child = ui::Column::create(
                                                   {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                    .children = std::move(lines)})}),
                         std::move(toggle)}})});
  // The bottom padding lies outside the pressable, so the gap between cards is not part of the tap
  // target. An empty function replaces onTap while the row is busy, and ringRadius repeats the
  // container's corner radius of 12; change the two together.
  return ui::KeyedSubtree::create(
      {.key = ui::ValueKey<std::string>::make(inboxCardKey(entry)),
       .child = ui::Padding::create(
           {.padding = ui::EdgeInsets::only({.bottom = 10}),
            .child = pressable({.onPressed = options.busy ? std::function<void()>{} : options.onTap, .ringRadius = 12},
                               std::move(card))})});
}

}  // namespace korvel::app
