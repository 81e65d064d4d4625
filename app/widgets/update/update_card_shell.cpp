/*
 * Assembles the frame that update cards share, working from plain props outwards. The text lines
 * go into an expanding column, that column joins the badge, pill and close button in a head row,
 * and the head row is stacked over the optional body inside a bordered panel. Nothing is kept
 * between builds and the updater is not consulted, so what a card shows depends on what its caller
 * passes in. A part missing from the props is left out together with its gap.
 */
#include "app/widgets/update/update_card_shell.h"

#include <utility>

#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/tooltip.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;

namespace {

// The key holds the name as a std::string, so it stands for the text and not for the pointer. The
// name must not be null, which is why build tests variantKey and dismissKey before they get here.
ui::KeyRef keyOf(const char* name) { return ui::ValueKey<std::string>::make(name); }

ui::TextStyle cardStyle(ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

// Layer order matters: the spinner goes in first and the icon second, so the icon lies over the
// ring. With both, a 16 icon sits inside a 30 ring; alone, either one is 22. With neither, the
// tinted square is drawn empty.
ui::WidgetPtr badgeView(const UpdateCardBadge& badge) {
  ui::WidgetList layers;
  if (badge.spinner) {
    layers.push_back(ui::CircularProgressIndicator::create(
        {.value = badge.progress, .color = badge.color, .strokeWidth = 2.5, .size = badge.icon ? 30.0 : 22.0}));
  }
  if (badge.icon) {
    layers.push_back(ui::Icon::create({.icon = *badge.icon, .size = badge.spinner ? 16.0 : 22.0, .color = badge.color}));
  }
  // The square keeps its fixed size whatever it holds, so the title starts at the same place for
  // each kind of badge.
  return ui::Container::create(
      {.decoration = ui::BoxDecoration{.color = badge.color.withOpacity(0.16), .borderRadius = ui::BorderRadius::circular(12)},
       .width = UpdateCardShell::kBadgeSize,
       .height = UpdateCardShell::kBadgeSize,
       .child = ui::Stack::create({.alignment = ui::Alignment::center, .children = std::move(layers)})});
}

}  // namespace

// The pressable face is a 32 square around the smaller cross, and the ring radius of 16 is half of
// that, which makes the ring a circle. The cross has no text, so the tooltip doubles as the
// semantic label. The key must not be null.
ui::WidgetPtr updateCardCloseButton(const char* key, const std::string& tooltip, std::function<void()> onPressed) {
  ui::WidgetPtr face = ui::SizedBox::create(
      {.width = 32,
       .height = 32,
       .child = ui::Center::create({.child = ui::Icon::create({.icon = ui::Icons::close, .size = 18,
                                                               .color = KorvelPalette::muted})})});
  return ui::KeyedSubtree::create(
      {.key = keyOf(key),
       .child = ui::Tooltip::create(
           {.message = tooltip,
            .child = pressable({.onPressed = std::move(onPressed), .ringRadius = 16, .semanticLabel = tooltip},
                               std::move(face))})});
}

ui::WidgetPtr UpdateCardShell::build(ui::BuildContext&) const {
  // Title and subtitle wrap as far as they need and the card grows: in some languages they
  // take two or three lines at the home screen's width.
  ui::WidgetList lines{
      ui::Text::create({.data = props.title, .style = cardStyle(KorvelPalette::white, 15, ui::FontWeight::w700)})};
  // An empty subtitle adds neither the text nor the 3 unit gap, so the title stands alone beside
  // the badge.
  if (!props.subtitle.empty()) {
    lines.push_back(ui::SizedBox::create({.height = 3}));
    lines.push_back(ui::Text::create({.data = props.subtitle, .style = cardStyle(KorvelPalette::muted, 12)}));
  }
  // Expanded gives the text what the fixed parts leave over. Border aside, a 560 panel has 532
  // inside its padding; badge and gap take 52, leaving 480, or 444 once a close button and its gap
  // take 36.
  ui::WidgetList head{badgeView(props.badge), ui::SizedBox::create({.width = kBadgeGap}),
                      ui::Expanded::create({.child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                                         .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                                         .children = std::move(lines)})})};
  if (props.pill) {
    head.push_back(ui::SizedBox::create({.width = 8}));
    head.push_back(props.pill);
  }
  // The key alone decides whether the button appears: an onDismiss without a dismissKey is never
  // shown.
  if (props.dismissKey) {
    head.push_back(ui::SizedBox::create({.width = 4}));
    head.push_back(updateCardCloseButton(props.dismissKey, props.dismissTooltip, props.onDismiss));
  }
  ui::WidgetList column{ui::Row::create({.children = std::move(head)})};
  if (props.body) column.push_back(props.body);
  // Two keys are set: the outer one names the variant, or is the widget's own key when there is
  // none, and the inner kKey is the same for all variants.
  return ui::KeyedSubtree::create(
      {.key = props.variantKey ? keyOf(props.variantKey) : props.key,
       .child = ui::ConstrainedBox::create(
           {.constraints = ui::BoxConstraints{.maxWidth = kMaxWidth},
            .child = ui::Container::create(
                {.key = keyOf(kKey),
                 .padding = ui::EdgeInsets::all(14),
                 .decoration = ui::BoxDecoration{.color = SettingsColors::card,
                                                 .border = ui::Border::all({.color = SettingsColors::outline}),
                                                 .borderRadius = ui::BorderRadius::circular(16)},
                 .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                              .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                              .children = std::move(column)})})})});
}

}  // namespace korvel::app::detail
