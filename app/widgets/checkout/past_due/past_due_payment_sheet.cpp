/*
 * Turns the data of one past-due service into a centred, scrollable column. Whether onRebind and
 * onPayOnce are set steers most of it: build derives two flags from them, and these pick the
 * lead's text, the buttons and notes that appear, and which button is filled. The optional dates
 * choose between a text with a date and its counterpart without one. Children are appended from
 * top to bottom, so the order of the push_back calls is the order on the screen, and each optional
 * block brings its own gap. Taps go straight to the callbacks in the props.
 */
#include "app/widgets/checkout/past_due/past_due_payment_sheet.h"

#include <limits>
#include <utility>

#include "app/utils/dates/service_dates.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/badges.h"
#include "app/widgets/checkout/page_parts/part_text.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The crossed-out money glyph of the icon font: the badge of a payment that failed.
const ui::IconData kPaymentFailedIcon{0xe25c};

// The sheet's texts run with a little more space between their lines.
constexpr double kLineHeight = 1.35;
// The access notice: the service still works, but not for long.
constexpr ui::Color kAmber{0xFFFFB020};

// The key constants are C strings; wrapping them as std::string makes keys compare by their text
// and not by address, which lets a lookup elsewhere build an equal key from the same name.
ui::KeyRef keyed(const char* name) { return ui::ValueKey<std::string>::make(name); }

// Small centred text under a button. The gap of 8 above it belongs to the note, so callers add no
// spacer between a button and its note.
ui::WidgetPtr note(const char* name, std::string text) {
  return ui::Padding::create({.padding = ui::EdgeInsets::fromLTRB(4, 8, 4, 0),
                              .child = ui::Text::create({.key = keyed(name),
                                                         .data = std::move(text),
                                                         .style = partText(KorvelPalette::muted, 12.5, ui::FontWeight::w400, kLineHeight),
                                                         .textAlign = ui::TextAlign::center})});
}

// A full-width button 48 high with the focus ring: filled when primary, outlined otherwise.
ui::WidgetPtr actionButton(const char* name, std::string text, bool primary, std::function<void()> onPressed) {
  // A radius of 24 is half the height of 48, which rounds the ends completely. The focus ring
  // below repeats the 24 and has to change with it, or its outline would no longer follow the
  // button.
  ui::ButtonStyle style{.cornerRadius = 24, .minWidth = 0, .minHeight = 48};
  ui::WidgetPtr label = ui::Text::create({.data = std::move(text),
                                          .style = partText(KorvelPalette::white, 15, ui::FontWeight::w600, kLineHeight),
                                          .textAlign = ui::TextAlign::center});
  ui::WidgetPtr button;
  // Just one branch runs, so moving onPressed and the label in both is fine. The name becomes the
  // key of the button itself, not of the ring around it, so a lookup by key gives the filled or
  // outlined button.
  if (primary) {
    style.backgroundColor = KorvelPalette::accent;
    style.foregroundColor = KorvelPalette::white;
    button = ui::FilledButton::create({.key = keyed(name), .onPressed = std::move(onPressed), .style = style, .child = std::move(label)});
  } else {
    style.foregroundColor = KorvelPalette::white;
    style.borderColor = KorvelPalette::mutedBlue;
    button = ui::OutlinedButton::create({.key = keyed(name), .onPressed = std::move(onPressed), .style = style, .child = std::move(label)});
  }
  // The infinite width means as wide as the parent allows, so this needs a parent with a bounded
  // width; in build that is the stretched column inside the sheet's maximum width.
  return TvFocusRing::create(
      {.borderRadius = 24,
       .child = ui::SizedBox::create({.width = std::numeric_limits<double>::infinity(), .height = 48, .child = std::move(button)})});
}

}  // namespace

std::string PastDuePaymentSheet::detailLine(const std::string& ipv4, std::int64_t subscriptionId,
                                            const std::string& totalLine) {
  std::string line = ipv4.empty() ? std::string() : ipv4 + " · ";
  line += "#" + std::to_string(subscriptionId);
  if (!totalLine.empty()) line += " · " + totalLine;
  return line;
}

// The order of the tests matters: once the case of both remedies is gone, canRebind alone decides,
// and the last return is reached with a rebind and no single payment. The keys must exist in the
// translations, since build hands the result directly to tr.
const char* PastDuePaymentSheet::leadKey(bool canRebind, bool canPayOnce) {
  if (canRebind && canPayOnce) return "pastdue_lead";
  if (!canRebind) return "pastdue_lead_once";
  return "pastdue_lead_rebind";
}

ui::WidgetPtr PastDuePaymentSheet::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // Both dates of the sheet, the end of access and the charge date, are formatted with this one
  // locale, so they match each other and the texts around them.
  const std::string locale = serviceDateLocale(texts);
  // The presence of a callback is the whole signal that a remedy applies. Taking both flags once
  // keeps the lead, the buttons, the notes and the gaps in agreement.
  const bool canRebind = static_cast<bool>(props.onRebind);
  const bool canPayOnce = static_cast<bool>(props.onPayOnce);

  // In the first row the empty box of 32 at the start balances the close button of 32 at the end;
  // without it the handle would sit left of the sheet's middle. If the button's side changes, the
  // box must follow.
  ui::WidgetList children;
  // The drag handle, with the close button at the end of its row.
  children.push_back(ui::Row::create(
      {.children = {ui::SizedBox::create({.width = 32}),
                    ui::Expanded::create({.child = ui::Center::create({.child = ui::Container::create(
                                              {.decoration = ui::BoxDecoration{.color = KorvelPalette::dimCaption,
                                                                               .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(2))},
                                               .width = 40,
                                               .height = 4})})}),
                    CardCloseButton::create({.key = keyed(kCloseKey), .onPressed = props.onClose, .side = 32})}}));
  children.push_back(ui::SizedBox::create({.height = 8}));
  // The outer Center keeps the badge at 56 by 56, because the column stretches its direct children
  // to the full width. The inner alignment does the same for the icon, which stays 28 within the
  // circle.
  children.push_back(ui::Center::create({.child = ui::Container::create(
      {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::warning.withOpacity(0.16), .shape = ui::BoxShape::circle},
       .width = 56,
       .height = 56,
       .child = ui::Icon::create({.icon = kPaymentFailedIcon, .size = 28, .color = KorvelPalette::warning})})}));
  children.push_back(ui::SizedBox::create({.height = 14}));
  children.push_back(ui::Text::create({.data = texts.tr("pastdue_title"),
                                       .style = partText(KorvelPalette::white, 20, ui::FontWeight::w700, kLineHeight),
                                       .textAlign = ui::TextAlign::center}));
  children.push_back(ui::SizedBox::create({.height = 8}));
  // The lead has a key because its wording changes with the remedies; the title above is the same
  // in each case and has none.
  children.push_back(ui::Text::create({.key = keyed(kLeadKey),
                                       .data = texts.tr(leadKey(canRebind, canPayOnce)),
                                       .style = partText(KorvelPalette::muted, 14, ui::FontWeight::w400, kLineHeight),
                                       .textAlign = ui::TextAlign::center}));
  children.push_back(ui::SizedBox::create({.height = 16}));

  // The service card.
  std::string title = props.place.title;
  // Extends a copy of the place's name: "Norway" with the detail "Oslo" becomes "Norway · Oslo".
  // The flag further down still gets the plain name from the props.
  if (std::optional<std::string> detail = props.place.detail()) title += " · " + *detail;
  // The end of access is optional. This text and the hint below test the same value, so a dated
  // line cannot be paired with the hint for an unknown date.
  const std::string until = props.accessUntil
                                ? texts.tr("pastdue_works_until", {{"date", formatServiceDate(*props.accessUntil, locale)}})
                                : texts.tr("pastdue_works_until_nodate");
  const std::string hint = texts.tr(props.accessUntil ? "pastdue_works_until_hint" : "pastdue_works_until_hint_nodate");
  // Built ahead of the card and moved into it as its last child. Expanded gives the texts the
  // width left beside the icon so that they wrap there, and the start alignment keeps the icon at
  // the first line when they do. Fill and border are the same amber at different strengths.
  ui::WidgetPtr accessBox = ui::Container::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(12)),
       .decoration = ui::BoxDecoration{.color = kAmber.withOpacity(0.10),
                                       .border = ui::Border::all({.color = kAmber.withOpacity(0.35)}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
       .child = ui::Row::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::start,
            .children = {ui::Icon::create({.icon = AppIcons::schedule, .size = 20, .color = kAmber}),
                         ui::SizedBox::create({.width = 10}),
                         ui::Expanded::create({.child = ui::Column::create(
                                                   {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                    .children = {ui::Text::create({.key = keyed(kUntilKey),
                                                                                   .data = until,
                                                                                   .style = partText(KorvelPalette::white, 14, ui::FontWeight::w600, kLineHeight)}),
                                                                 ui::SizedBox::create({.height = 2}),
                                                                 ui::Text::create({.data = hint, .style = partText(KorvelPalette::muted, 12.5, ui::FontWeight::w400, kLineHeight)})}})})}})});
  // Title and detail line are held to one line and cut with an ellipsis, so a long place name or
  // price cannot change the card's height. The title needs Expanded for that, as a row would
  // otherwise let it run past its end. Moving title is fine here because the flag reads the name
  // from the props.
  children.push_back(ui::Container::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(14)),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::splash,
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(16))},
       .child = ui::Column::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {ui::Row::create(
                             {.children = {ServicePlaceFlag::create({.countryCode = props.place.flagCode, .placeName = props.place.title, .size = 28}),
                                           ui::SizedBox::create({.width = 10}),
                                           ui::Expanded::create({.child = ui::Text::create(
                                                                     {.key = keyed(kPlaceKey),
                                                                      .data = std::move(title),
                                                                      .style = partText(KorvelPalette::white, 15, ui::FontWeight::w600, kLineHeight),
                                                                      .maxLines = 1,
                                                                      .overflow = ui::TextOverflow::ellipsis})})}}),
                         ui::SizedBox::create({.height = 6}),
                         ui::Text::create({.key = keyed(kLineKey),
                                           .data = detailLine(props.ipv4, props.subscriptionId, props.totalLine),
                                           .style = partText(KorvelPalette::caption, 13, ui::FontWeight::w400, kLineHeight),
                                           .maxLines = 1,
                                           .overflow = ui::TextOverflow::ellipsis}),
                         ui::SizedBox::create({.height = 12}),
                         std::move(accessBox)}})}));

  // The number goes in twice: as a value it selects the plural form, and as text it fills the
  // "count" placeholder. With zero the line and its gap both disappear.
  if (props.others > 0) {
    children.push_back(ui::SizedBox::create({.height = 10}));
    children.push_back(ui::Text::create(
        {.key = keyed(kOthersKey),
         .data = texts.plural("pastdue_others", props.others, {{"count", std::to_string(props.others)}}),
         .style = partText(KorvelPalette::caption, 13, ui::FontWeight::w400, kLineHeight),
         .textAlign = ui::TextAlign::center}));
  }
  if (canRebind) {
    children.push_back(ui::SizedBox::create({.height = 18}));
    // Whenever rebinding is possible it is the filled button. The callback is copied and not
    // moved, since build is const and can run again on the same props.
    children.push_back(actionButton(kRebindKey, texts.tr("pastdue_rebind"), true, props.onRebind));
    // chargeNow is asked first and wins over a date: with chargeNow set and a chargeAt of 25
    // January the note is the plain one and the date is ignored. Otherwise the date is used if
    // there is one, and the undated text if not.
    std::string rebindNote = props.chargeNow ? texts.tr("pastdue_rebind_note")
                             : props.chargeAt
                                 ? texts.tr("pastdue_rebind_note_later", {{"date", formatServiceDate(*props.chargeAt, locale)}})
                                 : texts.tr("pastdue_rebind_note_later_nodate");
    children.push_back(note(kRebindNoteKey, std::move(rebindNote)));
  }
  if (canPayOnce) {
    // After the rebind block the gap is 12, because the two buttons form one group; as the first
    // button it gets the 18 that otherwise stands above the rebind button.
    children.push_back(ui::SizedBox::create({.height = canRebind ? 12.0 : 18.0}));
    // Filled when it is the sole remedy and outlined beside a rebind, so the sheet has at most one
    // filled button.
    children.push_back(actionButton(kPayOnceKey, texts.tr("pastdue_pay_once"), !canRebind, props.onPayOnce));
    children.push_back(note(kPayOnceNoteKey, texts.tr("pastdue_pay_once_note")));
  }
  children.push_back(ui::SizedBox::create({.height = 8}));
  // Shown whatever remedies apply. Center lets the button keep its own width in the stretched
  // column.
  children.push_back(ui::Center::create({.child = ui::TextButton::create(
      {.key = keyed(kLaterKey),
       .onPressed = props.onLater,
       .style = {.foregroundColor = KorvelPalette::muted},
       .child = ui::Text::create({.data = texts.tr("pastdue_later"), .style = partText(KorvelPalette::muted, 14, ui::FontWeight::w400, kLineHeight)})})}));

  // The part of the screen's lower edge that the system covers. It is added to the normal padding
  // of 16, so an inset of 34 gives 50. As it lies inside the scroll view, the last button can be
  // scrolled clear of that edge while the sheet's surface still reaches the bottom.
  const double bottomInset = ui::MediaQuery::viewPaddingOf(context).bottom;
  // As tall as its content (the sheet's route limits it to the screen, where it scrolls).
  return ui::Center::create({.heightFactor = 1.0, .child = ui::ConstrainedBox::create(
      {.key = keyed(kSheetKey),
       .constraints = ui::BoxConstraints{.maxWidth = kMaxWidth},
       .child = ui::SingleChildScrollView::create(
           {.key = keyed(kScrollKey),
            .padding = ui::EdgeInsets::fromLTRB(20, 10, 20, 16 + bottomInset),
            .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                         .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                         .children = std::move(children)})})})});
}

}  // namespace korvel::app
