/*
 * Turns the props of the two controls into widget trees and keeps no state of its own. Both read
 * their texts from the ambient localizations at build time and route taps through pressable, which
 * receives the callback from the props unchanged. In the strip only the sign-in label is tappable,
 * while in the button the whole face is. Showing or hiding either control is left to whoever
 * builds them.
 */
#include "app/features/nopay/flow_c/checks/nopay_c_page_strips.h"

#include <string>
#include <utility>

#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/features/nopay/flow_c/checks/nopay_c_look.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;
using namespace nopay_kit;

namespace {
ui::KeyRef keyed(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }
}  // namespace

ui::WidgetPtr SoonStrip::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // One tone carries the whole strip: the label uses it at full strength, the ground at 14%
  // opacity and the border at 45%, so changing it here recolours all three together.
  const ui::Color tone = nopay_c_look::warning;
  // The key sits on a subtree around the pressable, so a lookup by kSignInKey finds the tappable
  // part and not the whole strip. The arrow is appended in code, so translations must not bring
  // their own.
  ui::WidgetPtr signIn = ui::KeyedSubtree::create(
      {.key = keyed(kSignInKey),
       .child = pressable({.onPressed = props.onSignIn, .ringRadius = 8},
                          ui::Text::create({.data = npBcTr(texts, "c4_signin") + " \u203A",
                                            .style = kitText(14, tone, ui::FontWeight::w700)}))});
  // Expanded gives the message the width that the gap and the sign-in label leave, so a long
  // translation wraps onto more lines instead of pushing the label out. The placeholder m receives
  // the second stage's minutes, for example "25" with the default props.
  return ui::Container::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = 10})),
       .decoration = ui::BoxDecoration{.color = tone.withOpacity(0.14),
                                       .border = ui::Border::all(ui::BorderSide{.color = tone.withOpacity(0.45), .width = 1}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
       .child = ui::Row::create(
           {.children = {ui::Expanded::create({.child = ui::Text::create(
                                                   {.data = npBcTr(texts, "c4_strip",
                                                                   {{"m", std::to_string(props.stage2Minutes)}}),
                                                    .style = kitText(13, kText, ui::FontWeight::w500, 1.3)})}),
                         ui::SizedBox::create({.width = 10}), std::move(signIn)}})});
}

ui::WidgetPtr CustomButton::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // The infinite width makes the face fill its parent, so the parent has to bound the width.
  // Flexible lets a long label shrink to an ellipsis while the icon keeps its size; unlike
  // Expanded, it leaves a short label at its natural width, so icon and text stay centred as a
  // pair.
  ui::WidgetPtr face = ui::Container::create(
      {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 16})),
       .decoration = ui::BoxDecoration{.color = kAccent.withOpacity(0.08),
                                       .border = ui::Border::all(ui::BorderSide{.color = kAccent.withOpacity(0.6), .width = 1}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(kRadius))},
       .width = ui::BoxConstraints::kInfinity,
       .height = kHeight,
       .child = ui::Row::create(
           {.mainAxisAlignment = ui::MainAxisAlignment::center,
            .children = {ui::Icon::create({.icon = nopay_c_look::globeSearch, .size = 20, .color = kText}),
                         ui::SizedBox::create({.width = 10}),
                         ui::Flexible::create({.child = ui::Text::create({.data = npBcTr(texts, "c3_custom"),
                                                                           .style = kitText(15, kText, ui::FontWeight::w600),
                                                                           .maxLines = 1,
                                                                           .overflow = ui::TextOverflow::ellipsis})})}})});
  // The ring takes the same radius as the face's border, so the two corners match.
  return pressable({.onPressed = props.onTap, .ringRadius = kRadius}, std::move(face));
}

}  // namespace korvel::app::detail
