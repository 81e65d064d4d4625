/*
 * Builds the bottom block of a checkout form as a tree of widgets from its props, and works out
 * the side insets that centre a checkout column in a wide window. The build stacks the breakdown,
 * the summary line with the amount, and then the buttons in one column, leaving out absent parts
 * together with their gaps. Whether totals are present decides between breakdown rows and the
 * amount column. The bar reads its sides through the same padding function that callers use, so a
 * centred bar lines up with a column padded that way.
 */
#include "app/widgets/checkout/pending/checkout_action_bar.h"

#include <utility>

#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/layout/single_child/safe_area.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The panel under the bar and its top border.
constexpr ui::Color kPanel{0xFF0E1627};
constexpr ui::Color kPanelBorder{0x1FFFFFFF};

ui::KeyRef keyNamed(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

ui::TextStyle style(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

// Text that stays on one line and is cut with an ellipsis when its parent gives it too little
// width. A caller that needs no key passes an empty one.
ui::WidgetPtr oneLine(ui::KeyRef k, std::string text, ui::TextStyle textStyle) {
  return ui::Text::create({.key = std::move(k),
                           .data = std::move(text),
                           .style = std::move(textStyle),
                           .softWrap = false,
                           .maxLines = 1,
                           .overflow = ui::TextOverflow::ellipsis});
}

// The amount with its note under it and its suffix after it.
ui::WidgetPtr amountColumn(const CheckoutActionBarProps& props) {
  ui::WidgetList line{ui::Text::create({.key = keyNamed(CheckoutActionBar::kAmountKey),
                                        .data = props.amount,
                                        .style = style(22, KorvelPalette::white, ui::FontWeight::w700),
                                        .maxLines = 1})};
  // The gap belongs to the suffix: with an empty suffix neither is added, so the amount ends flush
  // with the edge.
  if (!props.amountSuffix.empty()) {
    line.push_back(ui::SizedBox::create({.width = 4}));
    line.push_back(ui::Text::create({.key = keyNamed(CheckoutActionBar::kAmountSuffixKey),
                                     .data = props.amountSuffix,
                                     .style = style(12, KorvelPalette::muted),
                                     .maxLines = 1}));
  }
  // Baseline alignment makes the size 22 amount and the size 12 suffix stand on one line of
  // writing despite their different heights.
  ui::WidgetList column{ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                                         .crossAxisAlignment = ui::CrossAxisAlignment::baseline,
                                         .textBaseline = ui::TextBaseline::alphabetic,
                                         .children = std::move(line)})};
  // An absent note and an empty one are treated alike. The presence test must come first, because
  // the second half dereferences the optional.
  if (props.amountNote && !props.amountNote->empty()) {
    column.push_back(ui::Text::create({.key = keyNamed(CheckoutActionBar::kAmountNoteKey),
                                       .data = *props.amountNote,
                                       .style = style(11, KorvelPalette::muted),
                                       .maxLines = 2}));
  }
  // The end alignment puts a note of another width under the same edge as the amount.
  return ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                             .crossAxisAlignment = ui::CrossAxisAlignment::end,
                             .children = std::move(column)});
}

}  // namespace

// These names become part of the widget keys of the breakdown rows, so changing one changes the
// key by which a row is found.
std::string_view checkoutTotalKindName(CheckoutTotalKind kind) {
  switch (kind) {
    case CheckoutTotalKind::before:
      return "before";
    case CheckoutTotalKind::discount:
      return "discount";
    case CheckoutTotalKind::due:
      return "due";
  }
  // Reached for a value outside the enumerators, which is then named like a due row.
  return "due";
}

// The key is built from the kind alone, for example "checkout-total-discount", so two rows of the
// same kind get equal keys.
ui::WidgetPtr checkoutTotalRow(const CheckoutTotalRow& row) {
  const bool due = row.kind == CheckoutTotalKind::due;
  ui::TextStyle labelStyle = due ? style(16, KorvelPalette::white, ui::FontWeight::w700) : style(13, KorvelPalette::muted);
  // A copy, so the strike-through or accent colour set below touches the amount and leaves the
  // label as it was.
  ui::TextStyle amountStyle = labelStyle;
  if (row.kind == CheckoutTotalKind::before) {
    amountStyle.decoration = ui::TextDecoration::lineThrough;
    amountStyle.decorationColor = KorvelPalette::muted;
  } else if (row.kind == CheckoutTotalKind::discount) {
    amountStyle.color = KorvelPalette::accent;
  }
  // The due row gets 6 above it to set it apart from the rows before it. The label takes the width
  // left over by the amount, so a long label is shortened and the amount is not.
  return ui::Padding::create(
      {.key = keyNamed(std::string(CheckoutActionBar::kTotalKeyPrefix) + std::string(checkoutTotalKindName(row.kind))),
       .padding = ui::EdgeInsets::only({.top = due ? 6.0 : 0.0, .bottom = 2}),
       .child = ui::Row::create({.children = {ui::Expanded::create({.child = oneLine({}, row.label, labelStyle)}),
                                              ui::SizedBox::create({.width = 12}),
                                              ui::Text::create({.data = row.amount, .style = amountStyle, .maxLines = 1})}})});
}

// At width 1000 each side is (1000 - 720) / 2 = 140. At 752 the formula would also give 16, so the
// sides grow from the fixed inset without a jump: 753 gives 16.5. Top and bottom do not depend on
// the width.
ui::EdgeInsets checkoutColumnPaddingFor(double width) {
  const double side = width > CheckoutActionBar::kWideWindow ? (width - CheckoutActionBar::kColumnWidth) / 2
                                                             : CheckoutActionBar::kSideInset;
  return ui::EdgeInsets::fromLTRB(side, CheckoutActionBar::kSideInset, side, CheckoutActionBar::kSideInset);
}

ui::EdgeInsets checkoutColumnPadding(ui::BuildContext& context) {
  return checkoutColumnPaddingFor(ui::MediaQuery::sizeOf(context).width);
}

ui::WidgetPtr CheckoutActionBar::build(ui::BuildContext& context) const {
  // Left and right are equal in that result, so one of them serves for both sides. The window size
  // is not read when the bar is not centred.
  const double side = props.centered ? checkoutColumnPadding(context).left : kSideInset;
  ui::WidgetList children;
  // Presence of the list is what counts, not its length: an empty list adds no rows, yet still
  // adds the gap and suppresses the amount below.
  if (props.totals) {
    for (const CheckoutTotalRow& row : *props.totals) children.push_back(checkoutTotalRow(row));
    children.push_back(ui::SizedBox::create({.height = 8}));
  }
  // The summary takes the width the amount leaves, so it is the summary that gets the ellipsis in
  // a narrow bar.
  ui::WidgetList line{ui::Expanded::create({.child = oneLine(keyNamed(kSummaryKey), props.summary, style(13, KorvelPalette::caption))})};
  if (!props.amount.empty() && !props.totals) {
    line.push_back(ui::SizedBox::create({.width = 12}));
    line.push_back(amountColumn(props));
  }
  children.push_back(ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::end, .children = std::move(line)}));
  children.push_back(ui::SizedBox::create({.height = 12}));
  if (props.primary) children.push_back(props.primary);
  // The order of this list is the order on screen. A null entry is skipped before its gap is
  // added, so no double gap appears when, say, extra is missing between secondary and links.
  for (const ui::WidgetPtr& more : {props.secondary, props.extra, props.links}) {
    if (!more) continue;
    children.push_back(ui::SizedBox::create({.height = 8}));
    children.push_back(more);
  }
  // The safe area sits inside the decorated container, so the panel colour also fills the space
  // kept free at the bottom edge of the screen.
  return ui::Container::create(
      {.key = props.key ? props.key : keyNamed(kKey),
       .decoration = ui::BoxDecoration{.color = kPanel, .border = ui::Border{.top = ui::BorderSide{.color = kPanelBorder, .width = 1}}},
       .child = ui::SafeArea::create(
           {.top = false,
            .child = ui::Padding::create({.padding = ui::EdgeInsets::fromLTRB(side, 12, side, 12),
                                          .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                                       .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                                       .children = std::move(children)})})})});
}

}  // namespace korvel::app
