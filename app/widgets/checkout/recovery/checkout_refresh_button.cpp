/*
 * Turns the busy flag and the press action into one of three looks: a spinner, a bright label, or
 * a dimmed label that does nothing. The chosen face goes into a gradient box, and the box into the
 * pressable, the opacity and the key. Nothing is remembered between builds, so the parent shows
 * progress by building the button again with another busy value.
 */
#include "app/widgets/checkout/recovery/checkout_refresh_button.h"

#include <limits>
#include <string>
#include <utility>

#include "app/widgets/checkout/page_parts/part_text.h"
#include "app/widgets/pressable.h"
#include "app/widgets/upper_case.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/fitted_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr CheckoutRefreshButton::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // Upper-casing gets the language code because the rules differ: Turkish turns i into İ, not I.
  // scaleDown only shrinks a label that is too wide and never enlarges a short one.
  ui::WidgetPtr face =
      props.busy
          ? ui::WidgetPtr(ui::CircularProgressIndicator::create({.color = KorvelPalette::white, .strokeWidth = 2, .size = 20}))
          : ui::FittedBox::create({.fit = ui::BoxFit::scaleDown,
                                   .child = ui::Text::create({.data = upperCased(texts.tr("checkout_recovery_refresh"),
                                                                                 texts.languageCode()),
                                                              .style = partText(KorvelPalette::white, 15, ui::FontWeight::w700),
                                                              .softWrap = false,
                                                              .maxLines = 1})});
  // The infinite width fills whatever the parent offers, so the parent has to bound it.
  ui::WidgetPtr body = ui::Container::create(
      {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 16})),
       .decoration = ui::BoxDecoration{.borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14)),
                                       .gradient = ui::Gradient(ui::LinearGradient{
                                           .colors = {KorvelPalette::accentFace, KorvelPalette::accent}})},
       .width = std::numeric_limits<double>::infinity(),
       .height = kHeight,
       .child = std::move(face)});
  // Busy wins over a missing action: busy without onPressed is drawn at 1.0, idle without
  // onPressed at kDimmed.
  const bool dimmed = !props.onPressed && !props.busy;
  // A key given by the caller replaces kKey, so a lookup by kKey finds only buttons created
  // without one. While busy the action is withheld even if the caller passed it.
  return ui::KeyedSubtree::create(
      {.key = props.key ? ui::KeyRef() : ui::ValueKey<std::string>::make(kKey),
       .child = ui::Opacity::create(
           {.opacity = dimmed ? kDimmed : 1.0,
            .child = pressable({.onPressed = props.busy ? nullptr : props.onPressed,
                                .ringRadius = 14,
                                .semanticLabel = texts.tr("checkout_recovery_refresh")},
                               std::move(body))})});
}

}  // namespace korvel::app
