/*
 * Builds a bordered note with a drawn coin on the left and a title, a text and an optional button
 * on the right. The right-hand column is put together first, because its length depends on whether
 * a pay-once handler was given, and is then moved into the frame. The frame doubles as a labelled
 * group for accessibility.
 */
#include "app/widgets/checkout/page_parts/crypto_only_note.h"

#include <numbers>
#include <utility>

#include "app/widgets/app_icons.h"
#include "app/widgets/checkout/page_parts/part_text.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/effects/transform_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// One gold for the whole note: full strength for the ring and the sign, 0.18 opacity for the disc
// and 0.45 for the card's border, so a change here recolours them together.
constexpr ui::Color kCoin{0xFFF5B841};

// A coin: a gold disc with a ring, tilted a little.
ui::WidgetPtr coin() {
  // A twelfth of pi is 15 degrees. The rotation wraps the finished disc, so the sign tilts along
  // with it.
  return ui::TransformBox::rotate(
      {.angle = -std::numbers::pi / 12,
       .child = ui::Container::create(
           {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
            .decoration = ui::BoxDecoration{.color = kCoin.withOpacity(0.18),
                                            .border = ui::Border::all({.color = kCoin, .width = 2}),
                                            .shape = ui::BoxShape::circle},
            .width = 40,
            .height = 40,
            .child = ui::Text::create({.data = "₿", .style = partText(kCoin, 20, ui::FontWeight::w700)})})});
}

}  // namespace

// The handler alone decides between the two forms of the note; the texts and the frame are the
// same in both.
ui::WidgetPtr CryptoOnlyNote::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // Kept in a variable because it is used twice, as the visible heading and as the label of the
  // semantics node.
  const std::string title = texts.tr("crypto_only_note_title");
  ui::WidgetList column{
      ui::Text::create({.data = title, .style = partText(KorvelPalette::white, 15, ui::FontWeight::w700)}),
      ui::SizedBox::create({.height = 4}),
      ui::Text::create({.data = texts.tr("crypto_only_note_text"), .style = partText(KorvelPalette::muted, 13)})};
  // Without a handler the button and the gap above it are left out altogether, rather than shown
  // disabled.
  if (props.onPayOnce) {
    column.push_back(ui::SizedBox::create({.height = 12}));
    // A radius of 20 is half the minimum height of 40, so a one-line button at that height has
    // fully round ends. The label is flexible, so a long translation gives way and the icon after
    // it keeps its place.
    column.push_back(ui::FilledButton::create(
        {.key = ui::ValueKey<std::string>::make(kPayOnceKey),
         .onPressed = props.onPayOnce,
         .style = ui::ButtonStyle{.backgroundColor = KorvelPalette::accentFace,
                                  .foregroundColor = KorvelPalette::white,
                                  .cornerRadius = 20,
                                  .minHeight = 40},
         .child = ui::Row::create(
             {.mainAxisAlignment = ui::MainAxisAlignment::center,
              .mainAxisSize = ui::MainAxisSize::min,
              .children = {ui::Flexible::create({.child = ui::Text::create(
                                                     {.data = texts.tr("crypto_only_pay_once"),
                                                      .style = partText(KorvelPalette::white, 14, ui::FontWeight::w600)})}),
                           ui::SizedBox::create({.width = 6}),
                           ui::Icon::create({.icon = AppIcons::openInNew, .size = 16, .color = KorvelPalette::white})}})}));
  }
  // The explicit child nodes keep the texts and the button as separate entries inside the labelled
  // group; merged into one, the button could not be reached by itself. Expanded hands the column
  // the width left beside the coin, so its texts wrap there.
  return ui::Semantics::create(
      {.key = ui::ValueKey<std::string>::make(kKey),
       .container = true,
       .explicitChildNodes = true,
       .label = title,
       .child = ui::Container::create(
           {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(14)),
            .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                            .border = ui::Border::all({.color = kCoin.withOpacity(0.45)}),
                                            .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
            .child = ui::Row::create(
                {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                 .children = {coin(), ui::SizedBox::create({.width = 12}),
                              ui::Expanded::create({.child = ui::Column::create(
                                                        {.mainAxisSize = ui::MainAxisSize::min,
                                                         .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                         .children = std::move(column)})})}})})});
}

}  // namespace korvel::app
